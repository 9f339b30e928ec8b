// tavisto-tool record against the simulated device: an hour of music with
// pauses split into songs byte for byte, device errors, and a kill in the
// middle of a recording.
#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "support/standaloneTape.h"
#include "support/tempDir.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeCheck.h"
#include "support/toolRun.h"
#include "support/wavFiles.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace tavisto {
namespace {

constexpr int rate = 8000;
constexpr int bufferFrames = 4096;  // 0.4 s at 16000 bytes a second, as a power of two

// Songs of sound with pauses between them: 4 s pauses split, 1 s pauses
// (inside a song) do not.
struct Program {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sound;  // [begin, end) frames
    std::uint64_t frames = 0;
    std::vector<double> expectedSongStarts;  // tape bytes

    explicit Program(double seconds)
    {
        frames = static_cast<std::uint64_t>(seconds * rate);
        std::uint32_t lcg = 12345;
        std::uint64_t f = 0;
        expectedSongStarts.push_back(0);
        bool first = true;
        while (f < frames) {
            lcg = lcg * 1103515245u + 12345u;
            const std::uint64_t songFrames = (20 + (lcg >> 16) % 180) * rate;
            if (!first) {
                // The delimiter falls on the start of the buffer where sound resumed.
                expectedSongStarts.push_back(static_cast<double>(f / bufferFrames * bufferFrames * 2));
            }
            first = false;
            const std::uint64_t half = f + songFrames / 2;
            sound.emplace_back(f, std::min(half, frames));
            sound.emplace_back(std::min(half + rate, frames), std::min(f + songFrames, frames));
            f += songFrames + 4 * rate;
        }
        while (!expectedSongStarts.empty() && expectedSongStarts.back() >= static_cast<double>(frames * 2)) {
            expectedSongStarts.pop_back();
        }
    }
    bool sounding(std::uint64_t f) const
    {
        for (const auto& s : sound) {
            if (f >= s.first && f < s.second) {
                return true;
            }
        }
        return false;
    }
    // 16-bit mono little-endian samples that carry their frame number.
    std::vector<std::uint8_t> samples() const
    {
        std::vector<std::uint8_t> out;
        out.reserve(frames * 2);
        std::size_t k = 0;
        for (std::uint64_t f = 0; f < frames; ++f) {
            while (k < sound.size() && f >= sound[k].second) {
                ++k;
            }
            const bool on = k < sound.size() && f >= sound[k].first;
            const auto v = static_cast<std::uint16_t>(
                on ? ((f & 1) ? 9000 : -9000) + static_cast<int>(f % 1013) : static_cast<int>(f % 40) - 20);
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        return out;
    }
};

void writeWav(const std::string& path, const std::vector<std::uint8_t>& data)
{
    test::writeFile(path, test::pcmWav(std::string(data.begin(), data.end()), 1, rate));
}

class RecordCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string tapePath = dir.file("concert.tap");
    std::string wavPath = dir.file("input.wav");

    void SetUp() override
    {
        test::writeToolSettings(dir);
    }
    std::string env(const std::string& input) const
    {
        return "XDG_CONFIG_HOME=" + dir.file("config") + " TAVISTO_AUDIO=simulated TAVISTO_SIM_INPUT=" + input;
    }

    // The tape's audio in tape order, after opening it as the program does.
    std::vector<std::uint8_t> tapeAudio(std::vector<double>* songStarts = nullptr)
    {
        test::StandaloneTape opened;
        Tape& tape = opened.tape;
        test::RecordingMessagePort& port = opened.port;
        EXPECT_TRUE(tape.openTapeFile(tapePath, false));
        EXPECT_TRUE(checkTapeInvariants(tape).empty());
        const double length = tape.getTapeLength();
        std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
        TapeLocation c = tape.tapePosToBlock(0);
        std::size_t done = 0;
        while (done < out.size()) {
            const auto n = static_cast<std::int32_t>(std::min<std::size_t>(1 << 20, out.size() - done));
            EXPECT_EQ(tape.readFromFile(c, out.data() + done, n), n);
            done += static_cast<std::size_t>(n);
        }
        if (songStarts) {
            for (int i = 0; i < tape.numMarkers; ++i) {
                if (tape.markers[i].kind == MARKER_SONG) {
                    songStarts->push_back(tape.markers[i].pos);
                }
            }
        }
        tape.closeTapeFile();
        EXPECT_TRUE(port.shown.empty());
        return out;
    }
};

TEST_F(RecordCommand, AnHourOfMusicWithPausesLandsByteForByteInSongs)
{
    const Program program(3600);
    const std::vector<std::uint8_t> input = program.samples();
    writeWav(wavPath, input);

    const test::ToolRun r = test::runTool(env(wavPath), "record " + tapePath + " --seconds 4000", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::runTool("", "check " + tapePath, dir).out, "ok\n");

    std::vector<double> starts;
    const std::vector<std::uint8_t> tape = tapeAudio(&starts);
    ASSERT_EQ(tape.size(), input.size());  // ended with the input, not at 4000 s
    EXPECT_TRUE(tape == input);
    EXPECT_EQ(starts, program.expectedSongStarts);
}

TEST_F(RecordCommand, SecondsCountSoundTimeAndModesArm)
{
    const Program program(30);
    writeWav(wavPath, program.samples());
    test::ToolRun r = test::runTool(env(wavPath), "record " + tapePath + " --seconds 10", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tapeAudio().size(), 10u * rate * 2);

    // Armed on silence: nothing starts, and the tape keeps what it had.
    r = test::runTool(env("silence"), "record " + tapePath + " --seconds 5 --mode armed", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tapeAudio().size(), 10u * rate * 2);

    EXPECT_EQ(test::runTool(env("silence"), "record " + tapePath + " --mode loud", dir).status, 2);
}

// Armed during music the recording waits for the next song; intermittent
// keeps only the sounding stretches, one song each.
TEST_F(RecordCommand, ArmedAndIntermittentModesFollowTheSongs)
{
    const Program program(600);
    const std::vector<std::uint8_t> input = program.samples();
    writeWav(wavPath, input);
    ASSERT_GE(program.expectedSongStarts.size(), 3u);

    ASSERT_EQ(test::runTool(env(wavPath), "record " + tapePath + " --mode armed", dir).status, 0);
    const auto second = static_cast<std::size_t>(program.expectedSongStarts[1]);
    EXPECT_TRUE(tapeAudio() == std::vector<std::uint8_t>(input.begin() + static_cast<std::ptrdiff_t>(second), input.end()));

    ::unlink(tapePath.c_str());
    ASSERT_EQ(test::runTool(env(wavPath), "record " + tapePath + " --mode intermittent", dir).status, 0);
    std::vector<double> starts;
    const std::vector<std::uint8_t> tape = tapeAudio(&starts);
    EXPECT_EQ(starts.size(), program.expectedSongStarts.size());
    EXPECT_LT(tape.size(), input.size());
    // Each song opens with the buffer where its sound began.
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const auto at = static_cast<std::size_t>(starts[k]);
        const auto from = static_cast<std::ptrdiff_t>(program.expectedSongStarts[k]);
        ASSERT_LE(at + 8192, tape.size());
        EXPECT_TRUE(std::equal(tape.begin() + static_cast<std::ptrdiff_t>(at), tape.begin() + static_cast<std::ptrdiff_t>(at) + 8192,
                               input.begin() + from))
            << k;
    }
}

TEST_F(RecordCommand, ADeviceErrorIsReportedAndLeavesTheTapeIntact)
{
    const Program program(10);
    writeWav(wavPath, program.samples());
    ASSERT_EQ(test::runTool(env(wavPath), "record " + tapePath + " --seconds 3", dir).status, 0);
    const test::ToolRun r = test::runTool(env(dir.file("missing.wav")), "record " + tapePath + " --seconds 3", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("waveInOpen waveInError"), std::string::npos) << r.err;
    EXPECT_EQ(tapeAudio().size(), 3u * rate * 2);
    EXPECT_EQ(test::runTool("", "check " + tapePath, dir).out, "ok\n");
}

// Runs the tool on an hour of input and sends it sig once the tape holds
// more than 8 MiB; the wait status of the process.
int recordUntilSignalled(const std::string& config, const std::string& wav, const std::string& tapePath, int sig)
{
    const pid_t pid = ::fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("TAVISTO_AUDIO", "simulated", 1);
        ::setenv("TAVISTO_SIM_INPUT", wav.c_str(), 1);
        ::execl(TAVISTO_TOOL, TAVISTO_TOOL, "record", tapePath.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    struct stat st{};
    for (int i = 0; i < 20000 && !(::stat(tapePath.c_str(), &st) == 0 && st.st_size > 8 * 1024 * 1024); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Killed in the middle: the next open finds every byte that reached the disk,
// in order, and the tape passes the check. Interrupted, it stops in order.
TEST_F(RecordCommand, AKilledRecordingIsRecoveredAndAnInterruptedOneEndsInOrder)
{
    const Program program(3600);
    const std::vector<std::uint8_t> input = program.samples();
    writeWav(wavPath, input);

    const int killed = recordUntilSignalled(dir.file("config"), wavPath, tapePath, SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(killed)) << "the recording ended before it was killed";
    std::vector<std::uint8_t> tape = tapeAudio();
    ASSERT_GT(tape.size(), 4u * 1024 * 1024);
    ASSERT_LT(tape.size(), input.size());
    EXPECT_TRUE(std::equal(tape.begin(), tape.end(), input.begin()));
    EXPECT_EQ(test::runTool("", "check " + tapePath, dir).out, "ok\n");

    ::unlink(tapePath.c_str());
    const int interrupted = recordUntilSignalled(dir.file("config"), wavPath, tapePath, SIGINT);
    ASSERT_TRUE(WIFEXITED(interrupted) && WEXITSTATUS(interrupted) == 0);
    tape = tapeAudio();
    // The file passed 8 MiB: all of that but the header and the cache block
    // being filled is audio the stop kept.
    ASSERT_GT(tape.size(), 8u * 1024 * 1024 - 40960 - 131072);
    ASSERT_LT(tape.size(), input.size());
    EXPECT_TRUE(std::equal(tape.begin(), tape.end(), input.begin()));
    EXPECT_EQ(test::runTool("", "check " + tapePath, dir).out, "ok\n");
}

// A second program may look at a tape being recorded but not write it: its
// recording or marker is refused, changing nothing, and the first
// recording ends whole.
TEST_F(RecordCommand, ASecondWriterIsRefusedAndTheRecordingStaysWhole)
{
    const Program program(1200);
    const std::vector<std::uint8_t> input = program.samples();
    writeWav(wavPath, input);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        ::setenv("TAVISTO_AUDIO", "simulated", 1);
        ::setenv("TAVISTO_SIM_INPUT", wavPath.c_str(), 1);
        ::execl(TAVISTO_TOOL, TAVISTO_TOOL, "record", tapePath.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    struct stat st{};
    for (int i = 0; i < 20000 && !(::stat(tapePath.c_str(), &st) == 0 && st.st_size > 2 * 1024 * 1024); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::kill(pid, SIGSTOP);  // held in the middle of its recording

    for (const char* look : {"info ", "check ", "songs "}) {
        const test::ToolRun r = test::runTool("timeout 20", look + tapePath, dir);
        EXPECT_TRUE(r.status == 0 || (look[0] == 'c' && r.status == 3)) << look << r.status << r.out << r.err;
    }
    const std::string held = test::readFile(tapePath);
    struct Write {
        std::string env;
        std::string args;
    } writes[] = {
        {env(wavPath) + " timeout 20", "record " + tapePath + " --seconds 5"},
        {"timeout 20", "marker add " + tapePath + " --mark 0"},
        {"timeout 20", "label " + tapePath + " other"},
    };
    for (const Write& w : writes) {
        const test::ToolRun r = test::runTool(w.env, w.args, dir);
        EXPECT_EQ(r.status, 1) << w.args;
        EXPECT_EQ(r.out, "") << w.args;
        EXPECT_NE(r.err.find("は別のプログラムで既に開かれています。"), std::string::npos) << w.args << ": " << r.err;
    }
    EXPECT_TRUE(test::readFile(tapePath) == held);

    ::kill(pid, SIGCONT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(tapeAudio() == input);
    EXPECT_EQ(test::runTool("", "check " + tapePath, dir).out, "ok\n");
}

}  // namespace
}  // namespace tavisto
