#pragma once
// The displays of a tape's window, as the markers and undo refresh them.
// Every default does nothing, so a deck without a window needs no code.
// All calls come on the UI thread and cannot fail.

#include <vector>

namespace tavisto {

class TapeView {
public:
    virtual ~TapeView() = default;

    virtual void refreshSongList() {}
    virtual void updatePlayListInfo() {}
    virtual void updateRecPosDisplay() {}
    virtual void updatePlayPosDisplay() {}
    virtual void updateCaption() {}
    // Markers moved, came or went: the displays of them follow.
    virtual void markersChanged() {}
    // Redraws the song list row of marker i (row i + 1).
    virtual void updateListItem(int /*markerIndex*/) {}
    // Selects or deselects a song list row (row n + 1 shows marker n).
    virtual void setRowSelected(int /*row*/, bool /*selected*/) {}
    // The selected song list rows, ascending.
    virtual std::vector<int> selectedRows() const { return {}; }
    // An undo step came or went.
    virtual void undoChanged() {}
};

}  // namespace tavisto
