/*
 * Keeps one level of undo for the tape's header tables. startPrepareForUndo and endPrepareForUndo
 * bracket a command, and the outermost bracket copies the block table, the three block lists and
 * the marker table. Edits reported through notifyEdit move the play position and the playback
 * cursor at once; when recorded, they also keep their inverse. undo copies the tables back and
 * replays those inverses newest first, so positions outside the tables return as well. While the
 * deck records, every bracket clears undo instead.
 */
#include "tape/undo.h"

#include <string>

namespace tavisto {

Undo::Undo(Tape& tape, Markers& markers, DeckState& deck, TapeView& view, MessagePort& port)
    : tape_(tape), markers_(markers), deck_(deck), view_(view), port_(port)
{
}

void Undo::startPrepareForUndo(bool isAdjust)
{
    // A negative count means the brackets went out of step; it is reported and reset, so this
    // bracket counts as the outermost.
    if (undoNestCount < 0) {
        port_.myMsgBox("バグ2:prepareForUndoNestCount=" + std::to_string(undoNestCount), vbOKOnly, "");
        undoNestCount = 0;
    }
    ++undoNestCount;
    // Set before the recording check, so every bracket marks the header as modified, even one that
    // takes no snapshot.
    tape_.headerIsModified = true;
    // While recording, a bracket keeps no snapshot and drops any earlier one.
    if (deck_.isRecording()) {
        clearUndo();
        return;
    }
    // Inner brackets keep the outer snapshot, and an adjustment right after another adjustment
    // keeps the first one's. Example: adjust, adjust, edit takes snapshots at the first adjust and
    // at the edit only.
    if (undoNestCount > 1 || (isAdjust && undoIsAdjust)) {
        return;
    }
    undoIsAdjust = isAdjust;
    takeSnapshot();
}

void Undo::takeSnapshot()
{
    ++snapshotsTaken_;
    undoEnabled = true;
    view_.undoChanged();
    blocks_ = tape_.blocks;
    posList_ = tape_.posList;
    timeList_ = tape_.timeList;
    freeList_ = tape_.freeList;
    numMarkers_ = tape_.numMarkers;
    markerTable_ = tape_.markers;
    // Inverses recorded for the previous snapshot would move positions wrongly if they were
    // replayed over this one.
    records_.clear();
}

void Undo::endPrepareForUndo(bool succeeded)
{
    // An end without a start is reported and ignored, so the count never goes below zero.
    if (undoNestCount <= 0) {
        port_.myMsgBox("バグ：prepareForUndoNestCountが " + std::to_string(undoNestCount), vbOKOnly, "");
        return;
    }
    --undoNestCount;
    if (deck_.isRecording()) {
        clearUndo();
        return;
    }
    // Only the outermost bracket rolls back, and only when a snapshot exists; a failure passed to
    // an inner end alone does nothing here.
    if (undoNestCount == 0 && undoEnabled && !succeeded) {
        undo();
    }
}

// Opens and closes at once: an outermost call takes the snapshot and leaves the count where it
// was.
void Undo::prepareForUndo(bool isAdjust)
{
    startPrepareForUndo(isAdjust);
    endPrepareForUndo(true);
}

double Undo::shiftForEdit(const EditRecord& e, double a)
{
    switch (e.kind) {
    case EDIT_INSERTED:
        return a >= e.start ? e.length : 0;
    case EDIT_REMOVED:
        if (a >= e.start && a < e.start + e.length) {
            return e.start - a;
        }
        return a >= e.start + e.length ? -e.length : 0;
    case EDIT_MOVED: {
        if (a >= e.start && a < e.start + e.length) {
            return e.dest - e.start;
        }
        // Outside the stretch, the position is first taken as it would be with the stretch
        // removed, then pushed past it if it lies at or after dest. Example with start 10, length
        // 5, dest 20: a = 18 gives 13 (shift -5), a = 30 gives 25 then 30 (shift 0), and a = 12
        // lies inside and goes to 22.
        double d = a >= e.start + e.length ? a - e.length : a;
        if (d >= e.dest) {
            d += e.length;
        }
        return d - a;
    }
    default:
        return 0;
    }
}

void Undo::notifyEdit(const EditRecord& edit, bool recordForUndo)
{
    // p is read before anything shifts, and this same pre-edit position is what the playback
    // repair receives.
    const double p = currentPlayPosition(deck_, tape_);
    tape_.playPosition += shiftForEdit(edit, p);
    if (TapeLocation* cursor = deck_.playCursor()) {
        // The cursor is rebuilt from the shifted position, so its block and offset match the
        // tables as they are now.
        const double pos = cursor->pos + shiftForEdit(edit, cursor->pos);
        *cursor = tape_.tapePosToBlock(pos);
    }
    deck_.repairPlaybackForEdit(edit, p);

    if (!recordForUndo) {
        return;
    }
    // An insertion is undone by removing the same stretch, and a move from start to dest by moving
    // dest back to start; any other kind becomes a replacement, which shiftForEdit leaves in
    // place.
    EditRecord inverse;
    switch (edit.kind) {
    case EDIT_REMOVED:
        inverse = {EDIT_INSERTED, edit.start, edit.length, 0};
        break;
    case EDIT_INSERTED:
        inverse = {EDIT_REMOVED, edit.start, edit.length, 0};
        break;
    case EDIT_MOVED:
        inverse = {EDIT_MOVED, edit.dest, edit.length, edit.start};
        break;
    default:
        inverse = {EDIT_REPLACED, edit.start, edit.length, 0};
        break;
    }
    // At most maxMarkers + 1 inverses are kept; past that, the inverse is reported and dropped.
    if (static_cast<int>(records_.size()) >= tape_.maxMarkers + 1) {
        port_.myMsgBox("エラー：numUndoInfo=" + std::to_string(records_.size()), vbOKOnly, "");
        return;
    }
    records_.push_back(inverse);
}

void Undo::undo()
{
    if (!undoEnabled) {
        return;
    }
    tape_.blocks = blocks_;
    tape_.posList = posList_;
    tape_.timeList = timeList_;
    tape_.freeList = freeList_;
    tape_.numMarkers = numMarkers_;
    tape_.markers = markerTable_;
    tape_.headerIsModified = true;
    // The free byte count derives from freeList, which was just replaced.
    tape_.recalcAvailableBytesInFreeList();

    const std::vector<EditRecord> replay = records_;
    // Newest first, each inverse takes the play position and cursor back through its edit, in
    // reverse order of the edits.
    for (auto it = replay.rbegin(); it != replay.rend(); ++it) {
        notifyEdit(*it, false);
    }
    clearUndo();
    // The restored table may hold fewer markers than the selection refers to, so the selection is
    // cut to numMarkers before the displays refresh.
    markers_.selection().tableShrunk(tape_.numMarkers);
    markers_.refreshAfterChange();
}

void Undo::clearUndo()
{
    undoIsAdjust = false;
    undoEnabled = false;
    view_.undoChanged();
    records_.clear();
}

}  // namespace tavisto
