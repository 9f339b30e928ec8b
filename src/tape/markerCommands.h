#pragma once
// The marker commands as the deck runs them:
// each guards against an empty tape and takes its undo snapshot first.

#include "base/messagePort.h"
#include "tape/markers.h"
#include "tape/undo.h"

namespace tavisto {

class MarkerCommands {
public:
    MarkerCommands(Markers& markers, Undo& undo, DeckState& deck, MessagePort& port);

    // Each returns the new marker's index, or -1 when nothing was added.
    int addMarkAtRecPos();
    int addSongDelimiterAtRecPos();
    int addMarkAtPlayPos();
    // Both halves keep the song's name.
    int addSongDelimiterAtPlayPos();
    // Removes the selected marks (songs stay); false when refused.
    bool deleteSelectedMark();
    void adjustSelectedMarkerBackward(MarkerStep step);
    void adjustSelectedMarkerForward(MarkerStep step);

private:
    void adjust(int direction, MarkerStep step);

    Markers& markers_;
    Undo& undo_;
    DeckState& deck_;
    MessagePort& port_;
};

}  // namespace tavisto
