/*
 * Holds the current marker index and passes selection changes to the TapeView list. Row r there
 * shows marker r - 1, so row 0 is no marker.
 */
#include "tape/songSelection.h"

#include "tape/tape.h"

#include <algorithm>

namespace tavisto {

void SongSelection::moveTo(int i)
{
    // Only the old current row is deselected; other selected rows stay selected.
    if (current_ >= 0) {
        view_.setRowSelected(current_ + 1, false);
    }
    current_ = i;
    view_.setRowSelected(i + 1, true);
}

std::vector<int> SongSelection::markers(const Tape& tape) const
{
    std::vector<int> rows = view_.selectedRows();
    // Sorting first lets the back() check drop duplicate rows; rows outside the table are skipped.
    std::sort(rows.begin(), rows.end());
    std::vector<int> out;
    for (const int row : rows) {
        const int i = row - 1;
        if (i >= 0 && i < tape.numMarkers && (out.empty() || out.back() != i)) {
            out.push_back(i);
        }
    }
    return out;
}

std::vector<int> SongSelection::songs(const Tape& tape) const
{
    std::vector<int> out;
    for (const int i : markers(tape)) {
        if (tape.markers[i].kind == MARKER_SONG) {
            out.push_back(i);
        }
    }
    return out;
}

void SongSelection::markerInserted(int i)
{
    // An insertion at or before the current marker pushes it one index later.
    if (current_ >= i) {
        ++current_;
    }
}

void SongSelection::tableShrunk(int count)
{
    if (current_ >= count) {
        current_ = count - 1;
    }
}

}  // namespace tavisto
