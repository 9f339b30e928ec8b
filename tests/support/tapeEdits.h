#pragma once
// Edits of the tape order as the editing commands make them, for tests that
// need a tape whose blocks were cut and re-linked.

#include "tape/markers.h"
#include "tape/tape.h"
#include "tape/undo.h"

namespace tavisto::test {

// Removes [start, start + length) from the tape order: split at both ends,
// unlink the blocks between, drop the markers inside, move the later ones
// back, and send the edit notice. False when a split found no free block entry.
inline bool removeStretch(Tape& tape, Markers& markers, Undo& undo, double start, double length)
{
    std::int16_t before = -1, first = -1, last = -1, after = -1;
    if (!tape.splitTape(start, before, first) || !tape.splitTape(start + length, last, after)) {
        return false;
    }
    for (int b = first; b >= 0;) {
        const int next = tape.timeList.nextOf(b);
        tape.deleteBlock(b);
        if (b == last) {
            break;
        }
        b = next;
    }
    for (int i = tape.numMarkers - 1; i >= 0; --i) {
        double& p = tape.markers[i].pos;
        if (p >= start && p < start + length) {
            markers.removeMarker(i);
        } else if (p >= start + length) {
            p -= length;
        }
    }
    undo.notifyEdit({EDIT_REMOVED, start, length, 0}, true);
    return true;
}

}  // namespace tavisto::test
