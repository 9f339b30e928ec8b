/*
 * Drives a Deck's Player on the simulated backend through PlayerFixture and checks, byte for byte,
 * what the backend captured against the fixture's model of the tape. Each test builds a tape with
 * makeTape, places song markers with song(), adjusts settings, starts or navigates the player,
 * then advances it with tick or runToEnd. heard() keeps growing across every start and stop within
 * one fixture, so comparisons cover all output so far. Parameterised suites cover the tape end,
 * play-list playback, going back, fast play runs and button release. The remaining tests cover
 * edits and undo during playback, and monitoring with a counting input.
 */
#include "playerFixture.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using test::append;
using test::Bytes;
using test::kCell;
using test::kSecond;
using test::slice;

using Playback = test::PlayerFixture;

// Normal playback -------------------------------------------------------------------

TEST_F(Playback, PlaysEveryByteInTapeOrderAcrossBlocksAndRelinkedBlocks)
{
    // Three recorded runs of about 235200 bytes each give three blocks, so playback has to cross
    // block boundaries.
    makeTape(4, 3);
    song(0);
    // Removes 30000 bytes starting 89200 bytes in, inside the first block; the model in content
    // shrinks from 705600 to 675600 bytes.
    removeStretch(0.5 * kSecond + 1000, 30000);
    // Takes the 50000 bytes at 441000, inside the last block, and re-links them after 44100, so
    // reading in tape order jumps from the first block into the third and back again.
    moveStretch(2.5 * kSecond, 50000, 0.25 * kSecond);
    // The tape read back through a cursor must match the model before playback is judged against
    // it.
    ASSERT_EQ(readTape(), content);
    player.startPlaying(false);
    EXPECT_EQ(view.status(), "再生中");
    runToEnd();
    // Every byte is played exactly once in tape order: no gap at the cut and no repeat around the
    // re-linked blocks.
    EXPECT_EQ(heard(), content);
    EXPECT_EQ(view.status(), "テープの終わりまで来ました");
    // At the end the play position sits at the tape length of the edited tape.
    EXPECT_EQ(tape.playPosition, tape.getTapeLength());
    // Without the shutdown setting, reaching the end does not arm power off.
    EXPECT_EQ(view.powerOffs, 0);
}

TEST_F(Playback, AStopByCommandKeepsThePositionHeardAndAStartGoesOnFromIt)
{
    makeTape(3);
    song(0);
    // Starts 88200 bytes in.
    tape.playPosition = 0.5 * kSecond;
    player.startPlaying(false);
    tick(4);
    const double heardAt = player.getPlayPosition();
    // The reported position counts only bytes already captured by the backend, not what the player
    // has read ahead: 88200 plus the heard size.
    EXPECT_EQ(heardAt, 0.5 * kSecond + static_cast<double>(heard().size()));
    player.stopPlayingOrMonitoring();
    EXPECT_FALSE(player.playing());
    // Stopping leaves the tape position at what was heard, so the next start neither skips nor
    // repeats.
    EXPECT_EQ(tape.playPosition, heardAt);
    // A stop by command clears the status instead of showing an end message.
    EXPECT_EQ(view.status(), "");
    player.startPlaying(false);
    runToEnd();
    // heard() spans both runs, so this proves that together they cover 88200 to the tape end once.
    EXPECT_EQ(heard(), slice(content, 0.5 * kSecond, 2.5 * kSecond));
}

// One tape-end case: the settings to apply, and the status, position, restart request and
// power-off count expected after starting at the end.
struct EndCase {
    const char* name;
    bool repeat;
    bool shutdown;
    const char* status;
    double position;  // seconds
    // How many times the view was asked to arm power off.
    int powerOffs;
};

// Each case gets a fresh fixture, so settings and captured output never carry over between cases.
class TapeEnd : public test::PlayerFixture, public ::testing::WithParamInterface<EndCase> {};

// A play position at the tape's end stops at once, or with repeat starts over.
TEST_P(TapeEnd, AtTheEndPlaybackStopsOrStartsOver)
{
    const EndCase& c = GetParam();
    makeTape(1);
    song(0);
    settings.useRepeat = c.repeat;
    settings.playStopShutdown = c.shutdown;
    // Starting exactly at the length leaves nothing to play.
    tape.playPosition = tape.getTapeLength();
    player.startPlaying(false);
    // Even with repeat the player is not running right after the start; repeat only asks the deck
    // for a restart.
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(view.status(), c.status);
    // Without repeat the position stays at 1 s, the tape end (176400 bytes); with repeat it is
    // rewound to 0.
    EXPECT_EQ(tape.playPosition, c.position * kSecond);
    EXPECT_EQ(deck.restartRequested(), c.repeat);
    EXPECT_EQ(view.powerOffs, c.powerOffs);
    if (c.repeat) {
        // The deck carries out the requested restart on its next tick.
        tick();
        EXPECT_TRUE(player.playing());
        tick(10);
        // Ten more ticks must play at least the whole one-second tape from its start.
        ASSERT_GE(heard().size(), content.size());
        EXPECT_EQ(slice(heard(), 0, static_cast<double>(content.size())), content);
        player.stopPlaying(false);
    }
}

// powerOff differs from plain only in playStopShutdown and arms power off once; repeat with
// shutdown set arms nothing, because playback starts over instead of ending.
INSTANTIATE_TEST_SUITE_P(
    Cases, TapeEnd,
    ::testing::Values(EndCase{"plain", false, false, "テープの終わりまで来ました", 1, 0},
                      EndCase{"powerOff", false, true, "テープの終わりまで来ました", 1, 1},
                      EndCase{"repeat", true, true, "", 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Playback, RepeatWithoutPlayListPlaysTheTapeAgainFromTheStart)
{
    makeTape(1);
    song(0);
    settings.useRepeat = true;
    player.startPlaying(false);
    // Up to 40 ticks, until two tape lengths (352800 bytes) are heard; the bound keeps a stuck
    // player from hanging the test.
    for (int i = 0; i < 40 && heard().size() < 2 * content.size(); ++i) {
        tick();
    }
    Bytes twice = content;
    append(twice, content);
    ASSERT_GE(heard().size(), twice.size());
    // The second pass follows the first without a gap: bytes 176400 to 352800 are the tape again
    // from 0.
    EXPECT_EQ(slice(heard(), 0, static_cast<double>(twice.size())), twice);
}

TEST_F(Playback, WithoutATapeEveryStartSaysThatNoTapeIsOpen)
{
    // Both the plain start and the play-list start must report the missing tape.
    for (const bool playList : {false, true}) {
        settings.usePlayList = playList;
        // Cleared each round, so the count below is per start.
        port.shown.clear();
        player.startPlaying(false);
        EXPECT_FALSE(player.playing());
        EXPECT_EQ(view.status(), "テープファイルが開かれていません。");
        // Exactly one message per start, not one from each path.
        ASSERT_EQ(port.shown.size(), 1u) << playList;
        EXPECT_EQ(port.shown[0].text, "テープファイルが開かれていません。");
    }
}

TEST_F(Playback, EmptyTapeAndEmptyPlayListStartNothing)
{
    makeTape(1);
    // The tape holds data but no song marker, and a start with no marker counts as an empty tape.
    player.startPlaying(false);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(view.status(), "テープが空です");

    song(0);
    // A song now exists but none is checked, so the play list is empty.
    settings.usePlayList = true;
    player.startPlaying(false);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(view.status(), "プレイリストが空です");
    ASSERT_FALSE(port.shown.empty());
    EXPECT_EQ(port.shown.back().text, "プレイリストが空です");
    // The refusal comes before the output device is opened.
    EXPECT_FALSE(deck.waveIo.outputOpen());
}

// The play list ----------------------------------------------------------------------

struct ListCase {
    const char* name;
    bool repeat;
    // Where playback is asked to start, in seconds.
    double start;  // seconds
};

class PlayList : public test::PlayerFixture, public ::testing::WithParamInterface<ListCase> {};

// Songs at 0, 1, 2 and 3 s; 1 and 3 are checked. Song 2 follows song 1
// directly and must not be heard.
TEST_P(PlayList, PlaysOnlyCheckedSongsEachToItsEnd)
{
    const ListCase& c = GetParam();
    makeTape(4);
    song(0);
    song(1, true);
    song(2);
    song(3, true);
    settings.usePlayList = true;
    settings.useRepeat = c.repeat;
    // 0.5 s lies inside unchecked song 0, 1 s is the start of checked song 1, and 0 s is the start
    // of song 0.
    tape.playPosition = c.start * kSecond;
    player.startPlaying(false);
    ASSERT_TRUE(player.playing());
    // playListSong is the marker index; song() inserted the markers in position order, so index 1
    // is the song at 1 s.
    EXPECT_EQ(player.playListSong(), 1);
    // The song the list goes on to shows as playing, as the first did.
    for (int i = 0; i < 60 && !(player.playing() && player.playListSong() == 3); ++i) {
        tick();
    }
    EXPECT_EQ(view.status(), "再生中");
    // Expected: 1 s to 2 s, then 3 s to 4 s; song 2 between them is skipped.
    Bytes expected = slice(content, kSecond, kSecond);
    append(expected, slice(content, 3 * kSecond, kSecond));
    if (!c.repeat) {
        runToEnd();
        EXPECT_EQ(heard(), expected);
        EXPECT_EQ(view.status(), "プレイリストの終わりまで来ました");
        // The list ends at song 3's end, which is also the tape end, 705600 bytes.
        EXPECT_EQ(tape.playPosition, 4 * kSecond);
        return;
    }
    // With repeat the list starts over at song 1, not at the tape start.
    append(expected, slice(content, kSecond, kSecond));
    for (int i = 0; i < 60 && heard().size() < expected.size(); ++i) {
        tick();
    }
    ASSERT_GE(heard().size(), expected.size());
    EXPECT_EQ(slice(heard(), 0, static_cast<double>(expected.size())), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayList,
                         ::testing::Values(ListCase{"fromAnUncheckedSong", false, 0.5},
                                           ListCase{"fromTheSongsStart", false, 1},
                                           ListCase{"withRepeat", true, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Playback, AfterTheLastCheckedSongNothingIsLeftToStart)
{
    makeTape(3);
    song(0, true);
    song(1);
    settings.usePlayList = true;
    // 1.5 s lies in unchecked song 1, after the only checked song, so the list has nothing ahead.
    tape.playPosition = 1.5 * kSecond;
    player.startPlaying(false);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(view.status(), "プレイリストの終わりまで来ました");
}

// Navigation -------------------------------------------------------------------------

struct PrevCase {
    const char* name;
    bool list;
    double from;      // seconds
    double expected;  // seconds
    const char* status;
};

class PlayPrev : public test::PlayerFixture, public ::testing::WithParamInterface<PrevCase> {};

// Markers at 0, 1 s (a mark) and 2 s; with the play list the songs at 0 and 2 s are checked.
TEST_P(PlayPrev, WithinTheFirstSecondGoesBackOtherwiseToTheStart)
{
    const PrevCase& c = GetParam();
    makeTape(4);
    song(0, true);
    deck.markers.insertMarker(MARKER_MARK, kSecond, false, false, true);
    deck.markers.linkMarkers();
    song(2, true);
    settings.usePlayList = c.list;
    tape.playPosition = c.from * kSecond;
    // The expected values fit one rule: go to the last eligible marker lying before the position
    // less one second, or to the first eligible one when there is none. With the list, only
    // checked songs are eligible, so the mark at 1 s is passed over.
    player.playPrev();
    EXPECT_EQ(tape.playPosition, c.expected * kSecond);
    EXPECT_EQ(view.status(), c.status);
    ASSERT_FALSE(view.selected.empty());
    // The selected row in the view must be the marker at the new position.
    EXPECT_EQ(tape.markers[view.selected.back()].pos, c.expected * kSecond);
}

// exactlyASecond: 3 s less one second is 2 s, and the marker at 2 s is not before it, so the
// result is 1 s. atAMarker: 2 less 1 is 1, so 0. listWithinASecond: before 1.5 s the only checked
// song is the one at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayPrev,
    ::testing::Values(PrevCase{"laterThanASecond", false, 3.5, 2, ""},
                      PrevCase{"withinASecond", false, 2.5, 1, ""},
                      PrevCase{"exactlyASecond", false, 3, 1, ""},
                      PrevCase{"atAMarker", false, 2, 0, ""},
                      PrevCase{"downToTheFirst", false, 0.5, 0, ""},
                      PrevCase{"listLater", true, 3.5, 2, ""},
                      PrevCase{"listWithinASecond", true, 2.5, 0, ""},
                      PrevCase{"listFirstSong", true, 0.5, 0, "プレイリストの先頭まで来ました"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Playback, NavigationWhilePlayingRestartsAtTheMarker)
{
    makeTape(4);
    song(0);
    song(1);
    song(2);
    tape.playPosition = 2 * kSecond;
    player.startPlaying(false);
    tick(2);
    player.playPrev();  // 0.4 s into song 2: back to song 1
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(tape.playPosition, kSecond);
    player.playNext();
    EXPECT_EQ(tape.playPosition, 2 * kSecond);
    player.playNext();  // the last marker: nothing moves
    EXPECT_EQ(tape.playPosition, 2 * kSecond);
    // playHead returns to the first marker and keeps playing.
    player.playHead();
    EXPECT_EQ(tape.playPosition, 0);
    EXPECT_TRUE(player.playing());
    // playTail moves to the tape end, where playback stops, and selects the row of the last marker
    // (index 2).
    player.playTail();
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(tape.playPosition, 4 * kSecond);
    EXPECT_EQ(view.selected.back(), 2);
    // movePlayPos jumps to the marker selected in the list, here index 1 at 1 s.
    deck.markers.selection().setCurrent(1);
    player.movePlayPos();
    EXPECT_EQ(tape.playPosition, kSecond);
}

TEST_F(Playback, PlayListNavigationStopsAtTheListsEnds)
{
    makeTape(4);
    song(0);
    song(1, true);
    song(2);
    song(3, true);
    settings.usePlayList = true;
    // With the list, the head is the first checked song at 1 s, not the tape start.
    player.playHead();
    EXPECT_EQ(tape.playPosition, kSecond);
    player.playNext();
    EXPECT_EQ(tape.playPosition, 3 * kSecond);
    player.playNext();
    // Past the last checked song nothing moves, and the status reports the end of the list.
    EXPECT_EQ(tape.playPosition, 3 * kSecond);
    EXPECT_EQ(view.status(), "プレイリストの終わりまで来ました");
    for (auto& m : tape.markers) {
        m.inPlayList = false;
    }
    // With nothing checked, the same command reports an empty list instead.
    player.playNext();
    EXPECT_EQ(view.status(), "プレイリストが空です");
}

// Fast play ---------------------------------------------------------------------------

class FastPlay : public test::PlayerFixture {
protected:
    // The cells heard by the reader's rule: forward from `from` by rate cells
    // per cell, rewind from `from` beginning with a jump of rate + 1 cells;
    // every cell cut at `end`, the play-list song's end or the tape's.
    Bytes cellsHeard(int direction, int rate, double from, double begin, double end)
    {
        Bytes out;
        if (direction > 0) {
            // Forward: cells start at from, then from plus rate cells, and so on. Rate 4 from 0 to
            // 3 s gives starts 0, 70560, …, 493920, eight cells.
            for (double y = from; y < end; y += rate * kCell) {
                // The last cell is cut at end, so a start 10000 bytes before end yields 10000
                // bytes.
                append(out, slice(content, y, std::min(kCell, end - y)));
            }
        } else {
            // Rewind first skips rate + 1 cells. Rate 4 from 3 s starts at 529200 − 88200 =
            // 441000, then steps back 70560 at a time down to 17640, seven cells; a start below
            // begin ends the list.
            for (double x = from - (rate + 1) * kCell; x >= begin; x -= rate * kCell) {
                // Rewind cells are always whole, never cut.
                append(out, slice(content, x, kCell));
            }
        }
        return out;
    }
};

TEST_F(FastPlay, CellSizeFollowsTheCellTimeWithinItsLimits)
{
    makeTape(1);
    struct Case {
        std::int32_t ms;
        std::int32_t bytes;
    } cases[] = {{100, 17640}, {20, 8820}, {50, 8820}, {20000, 1764000}, {10000, 1764000}, {333, 58740}};
    for (const Case& c : cases) {
        settings.fastPlayCellTimeInMilliSecond = c.ms;
        player.setCellBytes();
        EXPECT_EQ(player.cellBytes(), c.bytes) << c.ms;
    }
}

struct FastCase {
    const char* name;
    int direction;
    int rate;
    double from;  // seconds
    const char* status;
    double endPosition;  // seconds
};

class FastPlayRun : public FastPlay, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastPlayRun, HearsCellsAtTheirPlacesToTheTapesEnd)
{
    const FastCase& c = GetParam();
    makeTape(3);
    song(0);
    // The default cell size is kCell, 100 ms, the size cellsHeard builds its expectations from.
    ASSERT_EQ(player.cellBytes(), kCell);
    settings.fastPlayRate = static_cast<std::int16_t>(c.rate);
    player.updateCurFastPlayRate();
    tape.playPosition = c.from * kSecond;
    player.fastPlayPressed(c.direction);
    ASSERT_TRUE(player.playing());
    EXPECT_EQ(view.status(), std::string(c.direction > 0 ? "早送り(" : "巻き戻し(") + std::to_string(c.rate) + "倍速)");
    runToEnd();
    // rewindAt1 from 2.5 s: the first cell is at 441000 − 35280 = 405720, then every 17640 bytes
    // down to 0, 24 cells.
    EXPECT_EQ(heard(), cellsHeard(c.direction, c.rate, c.from * kSecond, 0, 3 * kSecond));
    EXPECT_EQ(view.status(), c.status);
    // Forward ends at the tape end, rewind at 0.
    EXPECT_EQ(tape.playPosition, c.endPosition * kSecond);
}

// At rate 1 the forward cells are contiguous, so fast forward hears the tape from 0.5 s straight
// through.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastPlayRun,
    ::testing::Values(FastCase{"forwardAt4", 1, 4, 0, "テープの終わりまで来ました", 3},
                      FastCase{"forwardAt1WithoutGaps", 1, 1, 0.5, "テープの終わりまで来ました", 3},
                      FastCase{"rewindAt1", -1, 1, 2.5, "テープの先頭まで来ました", 0},
                      FastCase{"rewindAt4", -1, 4, 3, "テープの先頭まで来ました", 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FastPlay, ForwardAtRateFourAdvancesFourCellsPerCellHeard)
{
    makeTape(3);
    song(0);
    // No rate is set, so this runs at the default of 4.
    player.fastPlayPressed(1);
    Bytes expected;
    // Five cells, each starting 70560 bytes (four cells) after the one before.
    for (int k = 0; k < 5; ++k) {
        append(expected, slice(content, k * 70560.0, kCell));
    }
    tick(3);
    ASSERT_GE(heard().size(), expected.size());
    EXPECT_EQ(slice(heard(), 0, static_cast<double>(expected.size())), expected);
    // Each cell heard stands for four on tape, so the position is four times the bytes heard from
    // 0.
    EXPECT_EQ(player.getPlayPosition(), static_cast<double>(heard().size()) * 4);
    player.stopPlaying(false);
}

TEST_F(FastPlay, WithThePlayListForwardStopsAtEachSongsEndAndGoesOnAtTheNext)
{
    makeTape(4);
    song(0, true);
    song(1);
    song(2, true);
    song(3);
    settings.usePlayList = true;
    // Starts from 0, inside checked song 0.
    player.startForward();
    for (int i = 0; i < 60 && !(player.playing() && player.playListSong() == 2); ++i) {
        tick();
    }
    EXPECT_EQ(view.status(), "早送り(4倍速)");
    runToEnd();
    // Cells from song 0 cut at 1 s, then from song 2 starting at 2 s and cut at 3 s; unchecked
    // songs 1 and 3 are skipped.
    Bytes expected = cellsHeard(1, 4, 0, 0, kSecond);
    append(expected, cellsHeard(1, 4, 2 * kSecond, 0, 3 * kSecond));
    EXPECT_EQ(heard(), expected);
    EXPECT_EQ(view.status(), "プレイリストの終わりまで来ました");
    // Stops at the end of the last checked song, 3 s, not at the tape end.
    EXPECT_EQ(tape.playPosition, 3 * kSecond);
}

TEST_F(FastPlay, WithThePlayListRewindGoesBackSongBySongToTheListsHead)
{
    makeTape(4);
    song(0, true);
    song(1);
    song(2, true);
    song(3);
    settings.usePlayList = true;
    tape.playPosition = 3.5 * kSecond;  // in an unchecked song: rewinding starts at the end of song 2
    player.startRewind();
    // The list song is index 2, the one at 2 s.
    EXPECT_EQ(player.playListSong(), 2);
    runToEnd();
    // From 3 s down to 2 s with song 2's start as the floor, then song 0 from 1 s down to 0; begin
    // drops cells that would cross a song start.
    Bytes expected = cellsHeard(-1, 4, 3 * kSecond, 2 * kSecond, 3 * kSecond);
    append(expected, cellsHeard(-1, 4, kSecond, 0, kSecond));
    EXPECT_EQ(heard(), expected);
    EXPECT_EQ(view.status(), "プレイリストの先頭まで来ました");
    EXPECT_EQ(tape.playPosition, 0);
}

TEST_F(FastPlay, ChangingTheAccelerationGoesOnFromThePositionHeard)
{
    makeTape(6);
    song(0);
    player.startForward();
    tick(3);
    // The position heard after three ticks of fast play at rate 4.
    const double at = player.getPlayPosition();
    const std::size_t before = heard().size();
    player.setAccelerating(true);
    EXPECT_TRUE(player.playing());
    EXPECT_TRUE(player.fastPlaying());
    // Accelerating moves the rate from 4 to 8 while playback keeps running.
    EXPECT_EQ(player.fastRate(), 8);
    // The tape position is set to what was heard, so the new rate goes on from there.
    EXPECT_EQ(tape.playPosition, at);
    tick(1);
    ASSERT_GT(heard().size(), before);
    // The first cell after the change starts exactly at that position.
    EXPECT_EQ(slice(heard(), static_cast<double>(before), kCell), slice(content, at, kCell));
    player.setAccelerating(false);
    // Releasing the acceleration brings back the rate of 4.
    EXPECT_EQ(player.fastRate(), 4);
    player.stopPlaying(false);
}

struct MomentCase {
    const char* name;
    // Applied as the isFastPlayMomental setting.
    bool momentary;
    // Whether the release comes from a key rather than the button.
    bool byKey;
    bool playAfterRewind;
    bool playingBefore;
    bool playingAfter;  // normal playback runs after the release
    bool fastAfter;     // fast play still runs after the release
};

class FastPlayRelease : public FastPlay, public ::testing::WithParamInterface<MomentCase> {};

TEST_P(FastPlayRelease, ReleasingFollowsTheButtonMode)
{
    const MomentCase& c = GetParam();
    makeTape(8);
    song(0);
    settings.isFastPlayMomental = c.momentary;
    settings.playAfterRewind = c.playAfterRewind;
    // Rewinding from 7 s of an 8 s tape leaves plenty of tape for the ticks used here.
    tape.playPosition = 7 * kSecond;
    if (c.playingBefore) {
        player.startPlaying(false);
        tick(2);
    }
    player.fastPlayPressed(-1);
    tick(2);
    const double at = player.getPlayPosition();
    player.fastPlayReleased(c.byKey);
    // Both normal and fast playback count as playing; fastPlaying tells them apart.
    EXPECT_EQ(player.playing(), c.playingAfter || c.fastAfter);
    EXPECT_EQ(player.playing() && player.fastPlaying(), c.fastAfter);
    if (c.playingAfter) {
        // Normal playback resumes at the position the rewind reached.
        EXPECT_EQ(tape.playPosition, at);
        EXPECT_EQ(view.status(), "再生中");
    }
    player.stopPlaying(false);
}

// The momentary button drops fast play on release. It falls back to playback if playback ran
// before, or when released by key with play-after-rewind set. The sticky button, released by key,
// keeps fast play running.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastPlayRelease,
    ::testing::Values(MomentCase{"resumesPlayback", true, false, false, true, true, false},
                      MomentCase{"stopsWhenIdleBefore", true, false, false, false, false, false},
                      MomentCase{"keyPlaysAfterRewind", true, true, true, false, true, false},
                      MomentCase{"stickyGoesOn", false, true, true, true, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Edits while playing -------------------------------------------------------------------

TEST_F(Playback, UndoAfterADeletionInFrontOfThePlayPositionMovesItForwardAgain)
{
    makeTape(4);
    song(0);
    tape.playPosition = 2 * kSecond;
    player.startPlaying(false);
    tick(2);
    const double at = player.getPlayPosition();
    const Bytes original = content;
    // Removes 0.5 s to 1 s, in front of the position, so every later position moves back by 88200
    // bytes.
    removeStretch(0.5 * kSecond, 0.5 * kSecond);
    EXPECT_TRUE(player.playing());
    // The player's position follows the edit without stopping.
    EXPECT_EQ(player.getPlayPosition(), at - 0.5 * kSecond);
    // Bytes heard before the cut; everything after must continue the original tape from at.
    const std::size_t atDelete = heard().size();
    tick(2);
    deck.undo.undo();
    EXPECT_TRUE(player.playing());
    const double afterUndo = player.getPlayPosition();
    // Undo restores the old coordinates: the position is again 2 s plus everything heard, as if
    // nothing had been removed.
    EXPECT_EQ(afterUndo, 2 * kSecond + static_cast<double>(heard().size()));
    runToEnd();
    // Never a gap or a repeat: the rest of the tape as it was.
    EXPECT_EQ(slice(heard(), static_cast<double>(atDelete), static_cast<double>(heard().size() - atDelete)),
              slice(original, at, static_cast<double>(heard().size() - atDelete)));
    // Starting at 2 s of a 4 s tape, exactly 2 s (352800 bytes) are heard in all.
    EXPECT_EQ(heard().size(), original.size() - 2 * kSecond);
}

TEST_F(Playback, ADeletionOfWhatIsQueuedRestartsPlaybackAtTheCut)
{
    makeTape(4);
    song(0);
    tape.playPosition = kSecond;
    player.startPlaying(false);
    tick(1);
    const std::size_t before = heard().size();
    removeStretch(1.5 * kSecond, 0.5 * kSecond);  // read ahead but not heard yet
    EXPECT_TRUE(player.playing());
    // The player jumps to the cut, 1.5 s of the edited tape, where the bytes that followed the
    // removed stretch now begin.
    EXPECT_EQ(tape.playPosition, 1.5 * kSecond);
    runToEnd();
    // content has been cut as well, so the rest heard is the edited tape from 1.5 s to its end.
    EXPECT_EQ(slice(heard(), static_cast<double>(before), static_cast<double>(heard().size() - before)),
              slice(content, 1.5 * kSecond, content.size() - 1.5 * kSecond));
}

TEST_F(Playback, AnEditMovesThePlayListSongBounds)
{
    makeTape(4);
    song(0);
    // Index 1 is the song at 2 s, the only checked one.
    song(2, true);
    settings.usePlayList = true;
    player.startPlaying(false);
    ASSERT_EQ(player.playListSong(), 1);
    removeStretch(0.5 * kSecond, 0.5 * kSecond);
    // Both bounds move back by the 0.5 s removed in front of them: 2 s becomes 1.5 s and 4 s
    // becomes 3.5 s.
    EXPECT_EQ(player.playListSongStart(), 1.5 * kSecond);
    EXPECT_EQ(player.playListSongEnd(), 3.5 * kSecond);
    EXPECT_EQ(player.playListSong(), 1);
    runToEnd();
    // The whole song: 2 s of edited tape from 1.5 s.
    EXPECT_EQ(heard(), slice(content, 1.5 * kSecond, 2 * kSecond));
}

// Monitoring ------------------------------------------------------------------------------

// Counts samples so that a lost or repeated buffer shows in the heard bytes.
class CountingSource : public SampleSource {
public:
    // Writes a 16-bit counter into each sample of each channel in turn, continuing across calls.
    void read(std::int16_t* out, std::size_t frames, int channels, int /*rate*/) override
    {
        for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) {
            out[i] = static_cast<std::int16_t>(next_++);
        }
    }

private:
    // Carried over between buffers; as a uint16 it wraps at 65536.
    std::uint16_t next_ = 0;
};

// The bytes the counter yields: sample i/2, low byte first, so bytes 0 to 3 are 0, 0, 1, 0; the
// cast of i/2 to uint16 wraps just as next_ does.
Bytes countedBytes(std::size_t n)
{
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto sample = static_cast<std::uint16_t>(i / 2);
        out[i] = static_cast<std::uint8_t>(i % 2 == 0 ? sample & 0xff : sample >> 8);
    }
    return out;
}

TEST_F(Playback, MonitoringPlaysEveryInputBufferOnceAndHandsEachBack)
{
    makeTape(1);
    // Input samples come from the counter.
    backend.setInputSource(std::make_unique<CountingSource>());
    player.startPlaying(false);  // no marker: nothing plays
    // Monitoring starts even though playback did not.
    ASSERT_TRUE(player.startMonitoring());
    EXPECT_EQ(view.status(), "モニタ中");
    tick(2);  // 0.4 s: the first 65536-byte buffer is in
    // The first buffer is held back as the margin of the output queue.
    EXPECT_GT(player.savedBytesForMonitor(), 0);
    // Nothing has been sent to the output yet.
    EXPECT_EQ(deck.waveIo.outBytesTotal(), 0);
    tick(20);
    EXPECT_GT(heard().size(), 0u);
    // A lost, repeated or reordered buffer would break the count.
    EXPECT_EQ(heard(), countedBytes(heard().size()));
    // Every input byte has either been played or is still held back.
    EXPECT_EQ(deck.waveIo.inBytesTotal(), deck.waveIo.outBytesTotal() + player.savedBytesForMonitor());
    const double delivered = deck.waveIo.inBytesTotal();
    player.stopPlayingOrMonitoring();
    EXPECT_FALSE(player.monitoring());
    // Stopping closes the input device and lets go of the held buffer.
    EXPECT_FALSE(deck.waveIo.inputOpen());
    EXPECT_EQ(player.monitorHeldIndex(), -1);
    // Every buffer delivered while monitoring went to the recording side exactly once.
    EXPECT_EQ(deck.waveIo.monitorBytesTotal(), delivered);
    EXPECT_EQ(view.status(), "");
}

TEST_F(Playback, StartingPlaybackEndsMonitoring)
{
    makeTape(1);
    song(0);
    ASSERT_TRUE(player.startMonitoring());
    tick(3);
    // Starting playback ends monitoring first rather than failing.
    player.startPlaying(false);
    EXPECT_FALSE(player.monitoring());
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(view.status(), "再生中");
    player.stopPlaying(false);
}

}  // namespace
}  // namespace tavisto
