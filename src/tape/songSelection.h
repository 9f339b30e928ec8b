#pragma once
// The song list's selection: the rows the user has selected and the one of
// them the user is on (the one chosen or moved to last). This is its one
// place: the list tells it what the user did and shows what it holds;
// playback, edits and the undo move it through here as the table changes,
// and commands get the songs they act on from it.

#include "tape/tapeView.h"

#include <vector>

namespace tavisto {

class Tape;

class SongSelection {
public:
    explicit SongSelection(TapeView& view) : view_(view) {}

    // The marker of the row the user is on, -1 none.
    int current() const { return current_; }
    // The user is on marker i now, as the list already shows (-1: none).
    void setCurrent(int i) { current_ = i; }
    // Moves the list's selection from the current row to marker i's row.
    void moveTo(int i);

    // The selected markers, ascending, and the song delimiters among them.
    std::vector<int> markers(const Tape& tape) const;
    std::vector<int> songs(const Tape& tape) const;

    // The table changed: an entry went in at i, or the table now holds
    // count entries. The current row keeps to its marker, or to the last.
    void markerInserted(int i);
    void tableShrunk(int count);

private:
    TapeView& view_;
    int current_ = -1;
};

}  // namespace tavisto
