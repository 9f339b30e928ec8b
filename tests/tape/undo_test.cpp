/*
 * Tests for the undo snapshot, run on the marker fixture's tape, markers, undo and commands. Edits
 * are bracketed by prepareForUndo or startPrepareForUndo/endPrepareForUndo, and undo.undo restores
 * the tape as it stood when the snapshot was taken. Consecutive adjustments of one marker share a
 * single snapshot, and a failed bracket rolls everything back. Undo also moves the play position
 * and the deck cursor over the restored audio, and recording discards the snapshot.
 * Undo::shiftForEdit is checked on its own for each edit kind.
 */
#include "markerFixture.h"

#include "support/tapeEdits.h"
#include "tape/tapeCheck.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using test::kSecond;

// Adds a full-state comparison to the fixture, so a rollback can be checked against the tape as it
// was before.
struct UndoTest : test::MarkerFixture {
    // Captures the members of the three block lists, the used value of every block and every
    // marker position; equality needs all five to match.
    struct Tables {
        std::vector<std::int16_t> pos, time, free;
        std::vector<double> used;
        std::vector<double> markerPos;
        bool operator==(const Tables& o) const
        {
            return pos == o.pos && time == o.time && free == o.free && used == o.used && markerPos == o.markerPos;
        }
        bool operator!=(const Tables& o) const { return !(*this == o); }
    };
    Tables tables() const
    {
        // The used column starts empty and is then filled from tape.blocks in block order.
        Tables t{tape.posList.members(), tape.timeList.members(), tape.freeList.members(), {}, positions()};
        for (const auto& b : tape.blocks) {
            t.used.push_back(b.used);
        }
        return t;
    }

    bool removeStretch(double start, double length)
    {
        // Returns false when the removal could not be done; removals made before a failure stay in
        // effect until the bracket ends.
        return test::removeStretch(tape, markers, undo, start, length);
    }
};

TEST_F(UndoTest, AddingAMarkIsUndoneAndUndoIsThenDisabled)
{
    recordTape(2);
    commands.addSongDelimiterAtRecPos();
    ASSERT_EQ(tape.numMarkers, 1);
    // The exact count is not fixed, so each step is only checked to raise it.
    const int told = view.undoChanges;
    EXPECT_EQ(commands.addMarkAtRecPos(), 1);
    EXPECT_TRUE(undo.undoEnabled);
    EXPECT_GT(view.undoChanges, told) << "the window hears of the new step";
    const int toldBeforeUndo = view.undoChanges;
    // Undo removes the added mark, leaving only the song delimiter, puts the selection back on
    // marker 0 and leaves nothing more to undo.
    undo.undo();
    EXPECT_EQ(tape.numMarkers, 1);
    EXPECT_EQ(tape.markers[0].kind, MARKER_SONG);
    EXPECT_GT(view.undoChanges, toldBeforeUndo) << "and of its end";
    EXPECT_FALSE(undo.undoEnabled);
    EXPECT_EQ(markers.selection().current(), 0);
}

// Each step moves the marker by 17640, so five steps put it at kSecond + 88200, and a single undo
// returns it to kSecond.
TEST_F(UndoTest, FiveAdjustmentsShareOneSnapshot)
{
    recordTape(3);
    song(kSecond);
    markers.selection().setCurrent(0);
    for (int i = 0; i < 5; ++i) {
        commands.adjustSelectedMarkerForward(MarkerStep::normal);
    }
    EXPECT_EQ(tape.markers[0].pos, kSecond + 5 * 17640);
    undo.undo();
    EXPECT_EQ(tape.markers[0].pos, kSecond);
}

// A different command ends the run of adjustments, so undo takes back only the mark.
TEST_F(UndoTest, AMarkAfterAnAdjustmentTakesItsOwnSnapshot)
{
    recordTape(3);
    song(kSecond);
    markers.selection().setCurrent(0);
    commands.adjustSelectedMarkerForward(MarkerStep::normal);
    commands.addMarkAtRecPos();
    ASSERT_EQ(tape.numMarkers, 2);
    undo.undo();
    EXPECT_EQ(tape.numMarkers, 1);
    EXPECT_EQ(tape.markers[0].pos, kSecond + 17640);  // the adjustment stays
}

TEST_F(UndoTest, AFailedCompositeCommandRollsBackCompletely)
{
    recordTape(8);
    for (int s = 0; s < 8; ++s) {
        song(s * kSecond);
    }
    // Fragment the last second so only three block entries stay unused.
    std::int16_t a = -1, b = -1;
    // Splits every 0.1 s from 7.1 s on, each split rounded to block alignment, until exactly three
    // entries are left unused.
    for (double at = 7.1; tape.getNumUsedBlocks() < tape.maxBlocks - 3; at += 0.1) {
        ASSERT_TRUE(tape.splitTape(tape.roundToNBlockAlign(at * kSecond), a, b));
    }
    const Tables before = tables();
    const double playBefore = tape.playPosition = 7.5 * kSecond;

    // Deleting songs 6, 4 and 2 takes two block entries each and gives one
    // back; the third runs out.
    undo.startPrepareForUndo(false);
    bool ok = true;
    for (const double start : {5 * kSecond, 3 * kSecond, 1 * kSecond}) {
        // The assignment records the result, and the loop stops at the first failure.
        if (!(ok = removeStretch(start, kSecond))) {
            break;
        }
    }
    EXPECT_FALSE(ok) << "the fixture must make the third deletion fail";
    EXPECT_NE(tables(), before);
    // Closing with false restores the snapshot instead of keeping it as an undo step.
    undo.endPrepareForUndo(ok);

    EXPECT_EQ(tables(), before);
    EXPECT_EQ(tape.playPosition, playBefore);
    EXPECT_EQ(undo.undoNestCount, 0);
    EXPECT_FALSE(undo.undoEnabled);
    const auto violations = checkTapeInvariants(tape, -1);
    EXPECT_TRUE(violations.empty()) << violations.front();
}

// Removing [1 s, 2 s), which lies before 4 s, shifts the play position to 3 s and the cursor from
// 4.5 s to 3.5 s. Undo puts the second back, so both move 1 s forward again, and the cursor's
// block is looked up anew.
TEST_F(UndoTest, UndoWhilePlayingMovesThePlayPositionBackOverTheRestoredStretch)
{
    recordTape(6);
    song(0);
    song(2 * kSecond);
    deck.playing = true;
    deck.playingPos = 4 * kSecond;
    tape.playPosition = 4 * kSecond;
    TapeLocation cursor = tape.tapePosToBlock(4.5 * kSecond);
    deck.cursor = &cursor;

    undo.prepareForUndo(false);
    ASSERT_TRUE(removeStretch(kSecond, kSecond));  // in front of the play position
    EXPECT_EQ(tape.playPosition, 3 * kSecond);
    EXPECT_EQ(cursor.pos, 3.5 * kSecond);

    // The deck now reports the shifted position, as it would after the removal.
    deck.playingPos = 3 * kSecond;
    undo.undo();
    EXPECT_EQ(tape.playPosition, 4 * kSecond);
    EXPECT_EQ(cursor.pos, 4.5 * kSecond);
    EXPECT_EQ(cursor.block, tape.tapePosToBlock(4.5 * kSecond).block);
    EXPECT_EQ(tape.getTapeLength(), 6 * kSecond);
}

TEST_F(UndoTest, UnbalancedBracketsAreRepairedWithTheirMessages)
{
    recordTape(1);
    // Ending a bracket that was never started shows a message instead of going negative.
    undo.endPrepareForUndo(true);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "バグ：prepareForUndoNestCountが 0");
    undo.undoNestCount = -2;
    // A count of -2 is shown and reset before the start is counted, so it ends at 1.
    undo.startPrepareForUndo(false);
    EXPECT_EQ(port.shown.back().text, "バグ2:prepareForUndoNestCount=-2");
    EXPECT_EQ(undo.undoNestCount, 1);
}

TEST_F(UndoTest, RecordingDiscardsTheSnapshot)
{
    recordTape(1);
    song(0);
    undo.prepareForUndo(false);
    EXPECT_TRUE(undo.undoEnabled);
    deck.recording = true;
    deck.recordPos = kSecond;
    // Adding a mark while recording drops the snapshot, but the mark is still added.
    commands.addMarkAtRecPos();
    EXPECT_FALSE(undo.undoEnabled);
    EXPECT_EQ(tape.numMarkers, 2);
}

TEST(ShiftForEdit, EachKindMovesPositionsAsTheTapeOrderChanged)
{
    const EditRecord inserted{EDIT_INSERTED, 100, 50, 0};
    const EditRecord removed{EDIT_REMOVED, 100, 50, 0};
    // Inserted: a position at or after 100 shifts by 50. Removed: 120 lies inside [100,150), so it
    // moves to the start, 100, a shift of -20; 150 and beyond shift by -50. Moved: 120 maps to 300
    // + 20 = 320, a shift of 200; 200 up to 349 lies behind the gap and before 350, the end of the
    // reinserted stretch, so it shifts by -50; from 350 on nothing moves.
    const EditRecord moved{EDIT_MOVED, 100, 50, 300};  // [100,150) now begins at 300 of the shorter tape
    struct Case {
        // References the named records above, which outlive the array.
        const EditRecord& edit;
        double a;
        double shift;
    } cases[] = {
        {inserted, 99, 0},  {inserted, 100, 50},  {inserted, 500, 50},
        {removed, 99, 0},   {removed, 120, -20},  {removed, 150, -50}, {removed, 400, -50},
        {moved, 50, 0},     {moved, 120, 200},    {moved, 200, -50},   {moved, 349, -50}, {moved, 350, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Undo::shiftForEdit(c.edit, c.a), c.shift) << c.edit.kind << " at " << c.a;
    }
    // A replacement keeps the tape's length, so no position moves.
    EXPECT_EQ(Undo::shiftForEdit({EDIT_REPLACED, 0, 100, 0}, 50), 0);
}

}  // namespace
}  // namespace tavisto
