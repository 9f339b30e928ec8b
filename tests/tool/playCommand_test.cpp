/*
 * Builds a three-second tape with three song markers, only the middle one in the play list, and
 * runs the tool's play command on it. The simulated device writes what it plays to a WAV file, and
 * each test compares that file's sample bytes with the matching slice of the source audio. The
 * tool prints the tape byte position where playback stopped, and each test checks that position
 * too. Each test gets its own temporary directory and config directory.
 */
#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "support/toolRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tavisto {
namespace {

// 44100 Hz 16-bit stereo.
constexpr double kSecond = 176400;

class PlayCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    // These initializers call dir.file, so dir must stay declared above them.
    std::string tapePath = dir.file("radio.tap");
    std::string wavPath = dir.file("out.wav");
    std::vector<std::uint8_t> audio;

    // Three seconds with songs at 0, 1 and 2 s; only the second is in the play list.
    void SetUp() override
    {
        test::RecordingMessagePort port;
        TapeOwner owner;
        Settings settings;
        NewTapeSettings newTape{true, 10, 10};
        Tape tape(port, owner, settings, newTape);
        ASSERT_TRUE(tape.newTapeFile(tapePath));
        tape.setBufferBytes(65536);
        audio.resize(static_cast<std::size_t>(3 * kSecond));
        for (std::size_t i = 0; i < audio.size(); ++i) {
            // The cast wraps the value into a byte, and the i / 251 term keeps the pattern from
            // repeating, so a slice taken at the wrong offset cannot match.
            audio[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
        ASSERT_TRUE(tape.beginAppend(65536, APPEND_RECORDING));
        ASSERT_TRUE(tape.appendBytes(audio.data(), static_cast<std::int32_t>(audio.size())));
        tape.finishRecordBlock();
        tape.numMarkers = 3;
        for (int i = 0; i < 3; ++i) {
            tape.markers[i] = Marker{};
            // Markers sit at byte positions 0, 176400 and 352800.
            tape.markers[i].pos = i * kSecond;
            tape.markers[i].inPlayList = i == 1;
        }
        tape.headerIsModified = true;
        ASSERT_TRUE(tape.writeBackHeader());
        tape.closeTapeFile();
    }

    test::ToolRun play(const std::string& args)
    {
        // The tool reads the user's settings; keep the test's own.
        const std::string env = "XDG_CONFIG_HOME=" + dir.file("config") +
                                " TAVISTO_AUDIO=simulated TAVISTO_SIM_OUTPUT=" + wavPath;
        return test::runTool(env, "play " + tapePath + " " + args, dir);
    }

    // The sample bytes of the WAV file the simulated device wrote.
    std::vector<std::uint8_t> heard() const
    {
        const std::string wav = test::readFile(wavPath);
        const std::size_t at = wav.find("data");
        // The sample bytes start 8 bytes after the "data" tag: 4 for the tag and 4 for the chunk
        // size. A missing or cut-off chunk gives an empty vector, so the comparison fails instead
        // of reading out of range.
        if (wav.size() < 12 || at == std::string::npos || at + 8 > wav.size()) {
            return {};
        }
        return std::vector<std::uint8_t>(wav.begin() + static_cast<std::ptrdiff_t>(at + 8), wav.end());
    }

    // from and n are byte counts within the three seconds of audio; callers keep from + n at most
    // 529200.
    std::vector<std::uint8_t> bytes(double from, double n) const
    {
        const auto a = audio.begin() + static_cast<std::ptrdiff_t>(from);
        return std::vector<std::uint8_t>(a, a + static_cast<std::ptrdiff_t>(n));
    }
};

TEST_F(PlayCommand, PlaysForTheSecondsGivenAndSaysWhereItStopped)
{
    const auto r = play("--from 100000 --seconds 1");
    ASSERT_EQ(r.status, 0) << r.err;
    // Starting at 100000, one second stops at 100000 + 176400 = 276400.
    EXPECT_EQ(r.out, std::to_string(static_cast<long>(100000 + kSecond)) + "\n");
    EXPECT_EQ(heard(), bytes(100000, kSecond));
}

TEST_F(PlayCommand, ThePlayListPlaysTheCheckedSongToItsEnd)
{
    const auto r = play("--playlist");
    ASSERT_EQ(r.status, 0) << r.err;
    // Only song 2 is checked, so playback runs from 176400 to the next marker at 352800.
    EXPECT_EQ(r.out, std::to_string(static_cast<long>(2 * kSecond)) + "\n");
    EXPECT_EQ(heard(), bytes(kSecond, kSecond));
}

TEST_F(PlayCommand, FastForwardFromASongRunsToTheTapesEnd)
{
    // Songs are numbered from 1, so song 3 starts at 352800.
    const auto r = play("--song 3 --forward 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(static_cast<long>(3 * kSecond)) + "\n");
    // 100 ms cells, every second one skipped.
    std::vector<std::uint8_t> expected;
    // 17640 bytes is 100 ms. Stepping by 35280 from 352800 takes five cells before 529200, 88200
    // bytes in all. The min clips a last cell that would run past the tape's end.
    for (double y = 2 * kSecond; y < 3 * kSecond; y += 2 * 17640) {
        const auto cell = bytes(y, std::min(17640.0, 3 * kSecond - y));
        expected.insert(expected.end(), cell.begin(), cell.end());
    }
    EXPECT_EQ(heard(), expected);
}

TEST_F(PlayCommand, WrongArgumentsAndMissingSongsAreRefused)
{
    struct Case {
        const char* args;
        int status;
    } cases[] = {{"--song 0", 2}, {"--forward 2 --rewind 2", 2}, {"--song 1 --from 0", 2},
                 {"--seconds x", 2}, {"--song 9", 1},          {"--from 99999999", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.args).status, c.status) << c.args;
    }
}

}  // namespace
}  // namespace tavisto
