/*
 * Tests marker handling on a recorded tape. The areas covered are automatic song names (serial and
 * date), where inserted markers land, splitting at the play position, comment limits, refusal of a
 * full table or of positions off the tape, position searches, marker nudging, the song-list text,
 * and tape-time formatting. Each test records audio first, because a marker must lie between zero
 * and the tape length. Expected names and lengths are traced from byte positions, where kSecond
 * bytes make one second.
 */
#include "markerFixture.h"

#include "base/dateTime.h"
#include "tape/songListText.h"
#include "tape/tapeCheck.h"
#include "tape/tapeTime.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using test::kSecond;
using Names = std::vector<std::string>;
using Positions = std::vector<double>;

// An empty subclass that only gives these tests their group name.
struct Markers_ : test::MarkerFixture {};

TEST_F(Markers_, SongsAreNumberedAndNumberingContinuesAfterReopening)
{
    recordTape(3);
    EXPECT_EQ(song(0), 0);
    EXPECT_EQ(song(kSecond), 1);
    // The mark lands between the two songs at index 1, pushing the second song to index 2 while
    // its number stays 2.
    EXPECT_EQ(mark(kSecond / 2), 1);  // marks take no number and no name
    EXPECT_EQ(names(), (Names{"無題001", "", "無題002"}));
    markers.setComment(2, "無題1000");  // only three characters after the label count: 100
    tape.closeTapeFile();

    ASSERT_TRUE(tape.openTapeFile(path(), false));
    // After reopening, the markers are linked again and the serial is rebuilt from the stored
    // names: the highest serial found is 100, so the next name is 101.
    markers.linkMarkers();
    markers.updateSongSerial();
    EXPECT_EQ(tape.nextAutoNameNumber, 101);
    EXPECT_EQ(song(2 * kSecond), 3);
    EXPECT_EQ(markers.getComment(3), "無題101");
    // -1 tells the check that no block is recording.
    EXPECT_TRUE(checkTapeInvariants(tape, -1).empty());
}

TEST_F(Markers_, DateNamesComeFromTheRecordingTime)
{
    settings.useAutoNameDate = true;
    recordTape(2);
    // Names take the date of the first block in tape order plus the song's offset, formatted as
    // yymmdd_hhmmss after the label.
    tape.blocks[tape.timeList.first].startDate = makeDate({2016, 10, 31, 14, 27, 59});
    song(0);
    song(kSecond);  // one second later
    // 14:27:59 plus one second rolls the minute, giving 142800.
    EXPECT_EQ(names(), (Names{"無題161031_142759", "無題161031_142800"}));

    // A deck timer label replaces the default label in the name.
    deck.timerLabel = "朝のラジオ";
    song(kSecond / 2);
    // Inserted at half a second, the new song sits at index 1 and still takes 142759.
    EXPECT_EQ(markers.getComment(1), "朝のラジオ161031_142759");
}

TEST_F(Markers_, ADelimiterAtAnExistingOneGoesAfterItAndLeavesAnEmptySong)
{
    recordTape(2);
    song(0);
    song(kSecond);
    // The new marker goes after the existing one at the same position, so song 1 has zero length
    // and song 2 runs the final second.
    EXPECT_EQ(song(kSecond), 2);
    EXPECT_EQ(markers.getSongLength(1), 0);
    EXPECT_EQ(markers.getSongLength(2), kSecond);
    EXPECT_EQ(tape.markers[2].songNo, 2);
}

TEST_F(Markers_, SplittingAtThePlayPositionKeepsTheSongName)
{
    recordTape(2);
    song(0);
    markers.setComment(0, "Intro");
    // The play position is one second in, and row 1 is shown selected while marker 0 is current.
    tape.playPosition = kSecond;
    view.rows = {1};
    markers.selection().setCurrent(0);
    EXPECT_EQ(commands.addSongDelimiterAtPlayPos(), 1);
    // The new song copies the name of the song it splits.
    EXPECT_EQ(names(), (Names{"Intro", "Intro"}));
    EXPECT_EQ(markers.selection().current(), 1);
    EXPECT_EQ(view.rows, (std::vector<int>{2}));  // the old row was deselected
}

TEST_F(Markers_, CommentsAreCutToEightyCp932Bytes)
{
    recordTape(1);
    song(0);
    std::string fifty;
    for (int i = 0; i < 50; ++i) {
        fifty += "曲";
    }
    markers.setComment(0, fifty);
    // 曲 takes three bytes in UTF-8 and two in CP932, so the 80-byte limit keeps 40 characters,
    // which is 120 UTF-8 bytes.
    EXPECT_EQ(markers.getComment(0), fifty.substr(0, 40 * 3));
    markers.setComment(0, "Live \r\n");
    // Trailing spaces, carriage returns and line feeds are stripped.
    EXPECT_EQ(markers.getComment(0), "Live");
    markers.setComment(0, "a\xF0\x9F\x8E\xB5z");  // an emoji CP932 cannot hold
    // A character CP932 cannot encode becomes a question mark.
    EXPECT_EQ(markers.getComment(0), "a?z");
}

TEST_F(Markers_, AFullTableRefusesWithTheMessageUnlessSilent)
{
    recordTape(1);
    // Ten songs at 0 to 900 fill the fixture's ten-entry table.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(song(i * 100), i);
    }
    EXPECT_EQ(markers.insertMarker(MARKER_MARK, 50, false, false, true), -1);
    EXPECT_TRUE(port.shown.empty());
    // The same request without the silent flag shows exactly one message; either way the table
    // keeps its ten entries.
    EXPECT_EQ(markers.insertMarker(MARKER_MARK, 50, false, false, false), -1);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "これ以上、曲間やマークは追加できません");
    EXPECT_EQ(tape.numMarkers, 10);
}

TEST_F(Markers_, PositionsOutsideTheTapeAreRefused)
{
    recordTape(1);
    // Negative positions, positions past the one-second tape and NaN are all refused, leaving the
    // table empty.
    EXPECT_EQ(song(-4), -1);
    EXPECT_EQ(song(kSecond + 4), -1);
    EXPECT_EQ(song(std::numeric_limits<double>::quiet_NaN()), -1);
    EXPECT_EQ(tape.numMarkers, 0);
    EXPECT_EQ(song(kSecond), 0);  // the very end is a place a song can start
}

TEST_F(Markers_, PositionSearches)
{
    recordTape(4);
    song(100);
    mark(200);
    mark(200);
    song(300);
    mark(400);
    // The table is song 100, mark 200, mark 200, song 300, mark 400. The hint is the index a
    // search starts from, and the expected answers do not depend on it. A position before every
    // marker gives 0; equal positions give the last of them (200 gives 2). The song search skips
    // marks, so 250 gives song 0 and 4000 gives song 3.
    struct Case {
        double pos;
        int hint;
        int marker;
        int song;
    } cases[] = {
        {0, 0, 0, 0},     {0, 4, 0, 0},     {100, 3, 0, 0},   {150, 0, 0, 0},  {200, 0, 2, 0},
        {200, 4, 2, 0},   {250, 1, 2, 0},   {300, 0, 3, 3},   {350, 4, 3, 3},  {4000, 0, 4, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markers.posToMarkerNo(c.pos, c.hint), c.marker) << c.pos << " from " << c.hint;
        EXPECT_EQ(markers.posToSongDelimiter(c.pos, c.hint), c.song) << c.pos << " from " << c.hint;
    }
    EXPECT_EQ(markers.getNextSongPos(0), 300);
    // After the last song, the next song position is the tape end, four seconds.
    EXPECT_EQ(markers.getNextSongPos(3), 4 * kSecond);
    // While recording, the last song runs to the record position instead: 5 * kSecond - 300.
    deck.recording = true;
    deck.recordPos = 5 * kSecond;
    EXPECT_EQ(markers.getSongLength(3), 5 * kSecond - 300);
}

TEST_F(Markers_, AdjustmentsStepBySamplesAndStopAtTheNeighbours)
{
    recordTape(2);
    song(8820);            // 0.05 s
    song(2 * kSecond - 4000);  // near the end
    markers.selection().setCurrent(0);
    MarkerStep step = MarkerStep::normal;
    // The normal step is 0.1 s = 17640 bytes, so going back from 8820 clamps at 0 and going
    // forward reaches 17640.
    commands.adjustSelectedMarkerBackward(step);
    EXPECT_EQ(tape.markers[0].pos, 0);  // stops at 0
    commands.adjustSelectedMarkerForward(step);
    EXPECT_EQ(tape.markers[0].pos, 17640);  // 0.1 s = 4410 frames of 4 bytes
    step = MarkerStep::large;
    commands.adjustSelectedMarkerForward(step);
    // The large step adds 88200 bytes, half a second.
    EXPECT_EQ(tape.markers[0].pos, 17640 + 88200);

    markers.selection().setCurrent(1);
    commands.adjustSelectedMarkerForward(step);
    EXPECT_EQ(tape.markers[1].pos, 2 * kSecond);  // stops at the tape end
    // Moved to 110000, the second marker would fall to 21800 with the large step; it clamps at the
    // first marker's 105840.
    tape.markers[1].pos = 110000;
    commands.adjustSelectedMarkerBackward(step);
    EXPECT_EQ(tape.markers[1].pos, 17640 + 88200);  // stops at the previous marker

    settings.adjustStep = 0.00001;  // less than a frame still moves one frame
    step = MarkerStep::normal;
    markers.selection().setCurrent(0);
    tape.markers[0].pos = 1000;
    commands.adjustSelectedMarkerForward(step);
    // The step rounds up to one 4-byte frame: 1000 becomes 1004.
    EXPECT_EQ(tape.markers[0].pos, 1004);
}

TEST_F(Markers_, SongListTextHasOneLinePerSong)
{
    recordTape(3);
    tape.blocks[tape.timeList.first].startDate = makeDate({2024, 5, 6, 7, 0, 0});
    song(0);
    mark(kSecond / 2);
    // kSecond / 10 * 3 is 52920 bytes, so the second song starts at 1.3 s; the mark at index 1
    // splits nothing.
    song(kSecond + kSecond / 10 * 3);
    markers.setComment(2, "Intro");
    // Each line holds the number, name, length and start date, separated by tabs and ended with CR
    // LF. The lengths are 1.3 s and 3.0 - 1.3 = 1.7 s, and 1.3 s after 07:00:00 shows as 07:00:01.
    EXPECT_EQ(createSongList(markers), "001\t無題001\t00:00:01.3\t2024/05/06 07:00:00\r\n"
                                       "002\tIntro\t00:00:01.7\t2024/05/06 07:00:01\r\n");
    // The description puts three spaces between the number and the name.
    EXPECT_EQ(getSongDescription(markers, 2), "002   Intro");
}

// Tenths are cut, not rounded (59.99 s gives 59.9), and hours can grow past two digits.
TEST(TapeTime, FormatsTenthsWithoutRoundingUp)
{
    struct Case {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "00:00:00.0"},
        {kSecond * 0.3, "00:00:00.3"},  // floating point would give 2.999... tenths
        {kSecond * 59.99, "00:00:59.9"},
        {kSecond * 3600 * 2 + kSecond * 61, "02:01:01.0"},
        {kSecond * 3600 * 100, "100:00:00.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatTapeTime(c.bytes, kSecond), c.text) << c.bytes;
    }
    // Song numbers show index + 1 in three digits, so -1 gives 000.
    EXPECT_EQ(formatSongNo(-1), "000");
    EXPECT_EQ(formatSongNo(0), "001");
}

}  // namespace
}  // namespace tavisto
