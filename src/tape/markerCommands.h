#pragma once
// The marker commands of the menus, buttons and keys, as the deck runs them:
// each guards against an empty tape and takes its undo snapshot first.

#include "base/messagePort.h"
#include "tape/markers.h"
#include "tape/undo.h"

namespace tavisto {

class MarkerCommands {
public:
    MarkerCommands(Markers& markers, Undo& undo, DeckState& deck, TapeView& view, MessagePort& port);

    // Each returns the new marker's index, or -1 when nothing was added.
    int addMarkAtRecPos();            // Shift+Ins
    int addSongDelimiterAtRecPos();   // Ctrl+B
    int addMarkAtPlayPos();           // Ctrl+Ins
    int addSongDelimiterAtPlayPos();  // Ctrl+S: both halves keep the song's name
    // Removes the marks among the selected rows (songs stay); false when refused.
    bool deleteSelectedMark();        // Del
    void adjustSelectedMarkerBackward();  // Alt+Up
    void adjustSelectedMarkerForward();   // Alt+Down

private:
    void adjust(int direction);

    Markers& markers_;
    Undo& undo_;
    DeckState& deck_;
    TapeView& view_;
    MessagePort& port_;
};

}  // namespace tavisto
