#pragma once
// One level of undo by snapshot. No edit overwrites audio the tables point
// at (new audio always goes into free room or the end of the file), so copying
// the block table, the three lists and the marker table back restores the tape
// exactly. Positions outside the tables (play position, playback cursor) are
// repaired by replaying the recorded inverse edits backwards.

#include "base/messagePort.h"
#include "tape/blockList.h"
#include "tape/deckState.h"
#include "tape/markers.h"
#include "tape/tape.h"
#include "tape/tapeView.h"

#include <cstdint>
#include <vector>

namespace tavisto {

enum EditKind : std::int32_t { EDIT_INSERTED = 0, EDIT_REMOVED = 1, EDIT_MOVED = 2, EDIT_REPLACED = 3 };

// A change of the tape order: a stretch [start, start + length) inserted,
// removed, or moved to dest (counted in the tape without the stretch).
struct EditRecord {
    std::int32_t kind = EDIT_REPLACED;
    double start = 0;
    double length = 0;
    double dest = 0;
};

class Undo {
public:
    Undo(Tape& tape, Markers& markers, DeckState& deck, TapeView& view, MessagePort& port);

    std::int16_t undoNestCount = 0;
    bool undoIsAdjust = false;
    bool undoEnabled = false;  // a snapshot can be restored (the window enables its undo command)

    // Opens a bracket; the outermost one takes the snapshot, except that a run
    // of adjustments shares the snapshot of its first.
    void startPrepareForUndo(bool isAdjust);
    // Closes a bracket; closing the outermost one unsuccessfully undoes at once.
    void endPrepareForUndo(bool succeeded);
    void prepareForUndo(bool isAdjust);

    // An edit changed the tape order: the play position and cursor follow it,
    // and with recordForUndo its inverse is kept for the undo.
    void notifyEdit(const EditRecord& edit, bool recordForUndo);

    // Restores the snapshot ("元に戻す").
    void undo();
    void clearUndo();

    // How far position a moves through edit.
    static double shiftForEdit(const EditRecord& edit, double a);

    int numEditRecords() const { return static_cast<int>(records_.size()); }
    // Grows with every snapshot taken: tells whether the snapshot is still
    // the one a command took.
    std::uint64_t snapshotsTaken() const { return snapshotsTaken_; }

private:
    void takeSnapshot();

    Tape& tape_;
    Markers& markers_;
    DeckState& deck_;
    TapeView& view_;
    MessagePort& port_;

    std::vector<TapeBlock> blocks_;
    BlockList posList_;
    BlockList timeList_;
    BlockList freeList_;
    std::int16_t numMarkers_ = 0;
    std::vector<Marker> markerTable_;
    std::vector<EditRecord> records_;
    std::uint64_t snapshotsTaken_ = 0;
};

}  // namespace tavisto
