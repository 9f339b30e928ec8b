// tavisto-tool record killed at its writes, syncs, renames and unlinks (strace
// fault injection), on a new tape, on one being appended to and into room a
// deletion freed in the middle of the file: the tape
// always checks as sound or recoverable, its audio after reopening is a
// byte-identical prefix of what was recorded, at most one second of the
// audio the recorder had accepted is missing, and what it kept is a song of
// its own with the recording's name and date.
//
// The short form kills at a sample of the points; TAVISTO_CRASH_LONG=1 kills
// at every point of the first 15 s and at 40 random later ones
// (scripts/record-crash-test).
#include "base/dateTime.h"
#include "base/lib.h"
#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "support/standaloneTape.h"
#include "support/tempDir.h"
#include "support/toolRun.h"
#include "support/wavFiles.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeCheck.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tavisto {
namespace {

constexpr int rate = 8000;
constexpr double bytesPerSecond = rate * 2;
const char* const killedCalls[] = {"write", "pwrite64", "fsync", "fdatasync", "unlink", "rename"};

// 16-bit mono samples, none of them zero (the end of a recording is found
// after a crash as its last non-zero byte).
std::string inputSamples(double seconds)
{
    std::string out;
    const auto frames = static_cast<std::uint64_t>(seconds * rate);
    for (std::uint64_t f = 0; f < frames; ++f) {
        auto v = static_cast<std::int16_t>(static_cast<int>((f * 7919) % 20000) - 10000);
        if (v == 0) {
            v = 1;
        }
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return out;
}

void writeWav(const std::string& path, const std::string& data)
{
    test::writeFile(path, test::pcmWav(data, 1, rate));
}

// The tool under strace with the given options; its exit status and output.
test::ToolRun runTraced(const std::string& env, const std::string& straceOptions, const std::string& args,
                        const test::TempDir& dir)
{
    return test::runTool(env + " strace -f " + straceOptions, args, dir);
}

class RecordCrash : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string wavPath = dir.file("input.wav");
    std::string acceptedPath = dir.file("accepted");
    std::string input = inputSamples(60);
    bool longForm = std::getenv("TAVISTO_CRASH_LONG") != nullptr;
    double worstLoss = 0;
    std::string recordingName;  // the delimiter's name a recording not killed gets
    int points = 0;

    void SetUp() override
    {
        if (!test::haveStrace()) {
            GTEST_SKIP() << "strace is not installed (scripts/setup-deps)";
        }
        test::writeToolSettings(dir);
        writeWav(wavPath, input);
    }

    std::string env() const
    {
        return "XDG_CONFIG_HOME=" + dir.file("config") + " TAVISTO_AUDIO=simulated TAVISTO_SIM_INPUT=" + wavPath +
               " TAVISTO_ACCEPTED_FILE=" + acceptedPath;
    }

    struct Delimiter {
        double pos = 0;
        std::string name;
        double date = 0;
    };

    // The tape's audio in tape order after opening it for writing, as the
    // program does after a crash, and its song delimiters.
    std::string reopenedAudio(const std::string& tapePath, std::vector<Delimiter>* songs = nullptr)
    {
        test::StandaloneTape opened;
        Tape& tape = opened.tape;
        test::RecordingMessagePort& port = opened.port;
        if (!tape.openTapeFile(tapePath, false)) {
            ADD_FAILURE() << tapePath << ": " << (port.shown.empty() ? "" : port.shown.back().text);
            return {};
        }
        EXPECT_TRUE(checkTapeInvariants(tape).empty());
        std::string out(static_cast<std::size_t>(tape.getTapeLength()), '\0');
        TapeLocation c = tape.tapePosToBlock(0);
        EXPECT_EQ(tape.readFromFile(c, out.data(), static_cast<std::int32_t>(out.size())),
                  static_cast<std::int32_t>(out.size()));
        for (int i = 0; songs && i < tape.numMarkers; ++i) {
            if (tape.markers[i].kind == MARKER_SONG) {
                songs->push_back({tape.markers[i].pos, tape.markers[i].commentText(), tape.recordingDateAt(tape.markers[i].pos)});
            }
        }
        tape.closeTapeFile();
        EXPECT_TRUE(port.shown.empty()) << port.shown.front().text;
        return out;
    }

    // For each killed call, how many of it the recording makes in all and
    // before it has accepted `seconds` of new audio.
    struct Calls {
        int total = 0;
        int early = 0;
    };
    std::map<std::string, Calls> countCalls(const std::string& tapeTemplate, double baseBytes, double seconds)
    {
        const std::string tapePath = dir.file("reference.tap");
        prepare(tapeTemplate, tapePath);
        const std::string log = dir.file("trace.txt");
        std::string calls = "ftruncate";
        for (const char* c : killedCalls) {
            calls += std::string(",") + c;
        }
        const test::ToolRun r = runTraced(env(), "-y -o " + log + " -e trace=" + calls, "record " + tapePath, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Delimiter> songs;
        reopenedAudio(tapePath, &songs);
        EXPECT_FALSE(songs.empty());
        recordingName = songs.empty() ? "" : songs.back().name;
        std::map<std::string, Calls> counts;
        const std::regex line(R"(^\d+\s+(\w+)\((\d+)<([^>]*)>(?:, (\d+))?)");
        std::istringstream in(test::readFile(log));
        std::string text;
        bool early = true;
        while (std::getline(in, text)) {
            std::smatch m;
            if (!std::regex_search(text, m, line)) {
                continue;
            }
            const std::string call = m[1];
            if (call == "ftruncate" && m[3] == acceptedPath && m[4].matched &&
                std::stod(m[4]) - baseBytes >= seconds * bytesPerSecond) {
                early = false;
            }
            Calls& k = counts[call];
            ++k.total;
            k.early += early ? 1 : 0;
        }
        return counts;
    }

    void prepare(const std::string& tapeTemplate, const std::string& tapePath)
    {
        ::unlink(tapePath.c_str());
        ::unlink((tapePath + "-journal").c_str());
        ::unlink(acceptedPath.c_str());
        if (!tapeTemplate.empty()) {
            test::writeFile(tapePath, test::readFile(tapeTemplate));
        }
    }

    // Kills the recording at the n-th call and checks what the tape keeps.
    void killAt(const std::string& tapeTemplate, const std::string& baseAudio, const std::string& call, int n)
    {
        SCOPED_TRACE(call + " #" + std::to_string(n));
        ++points;
        const double startedAt = nowDate();
        const std::string tapePath = dir.file("crash.tap");
        prepare(tapeTemplate, tapePath);
        runTraced(env(), "-o /dev/null -e trace=" + call + " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n),
                  "record " + tapePath, dir);
        struct stat st{};
        const double accepted = ::stat(acceptedPath.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
        if (!fileExists(tapePath)) {
            // Killed before the new tape was renamed into place: nothing was accepted.
            EXPECT_TRUE(tapeTemplate.empty());
            EXPECT_EQ(accepted, 0);
            return;
        }
        const test::ToolRun checked = test::runTool("", "check " + tapePath, dir);
        EXPECT_TRUE(checked.status == 0 || checked.status == 3) << checked.out << checked.err;

        std::vector<Delimiter> songs;
        const std::string audio = reopenedAudio(tapePath, &songs);
        ASSERT_GE(audio.size(), baseAudio.size()) << "the earlier recording was cut";
        if (audio.size() > baseAudio.size()) {
            // The recording is a song of its own, named and dated as the
            // recorder made it, not a tail glued to the song before.
            const auto own = std::find_if(songs.begin(), songs.end(), [&](const Delimiter& d) {
                return d.pos == static_cast<double>(baseAudio.size());
            });
            ASSERT_NE(own, songs.end()) << "the recording lost its song delimiter";
            EXPECT_EQ(own->name, recordingName);
            EXPECT_GE(own->date, startedAt - 2 / 86400.0);
            EXPECT_LE(own->date, nowDate() + 2 / 86400.0);
        }
        ASSERT_EQ(audio.compare(0, baseAudio.size(), baseAudio), 0) << "the earlier recording changed";
        const std::string added = audio.substr(baseAudio.size());
        ASSERT_LE(added.size(), input.size());
        EXPECT_EQ(added, input.substr(0, added.size())) << "the recovered audio is not what was recorded";
        const double loss = std::max(0.0, accepted - static_cast<double>(audio.size()));
        EXPECT_LE(loss, bytesPerSecond) << "accepted " << accepted << " bytes, kept " << audio.size();
        worstLoss = std::max(worstLoss, loss);
        EXPECT_EQ(test::runTool("", "check " + tapePath, dir).out, "ok\n");
    }

    void killEverywhere(const std::string& tapeTemplate, const std::string& baseAudio)
    {
        const auto counts = countCalls(tapeTemplate, static_cast<double>(baseAudio.size()), 15);
        std::mt19937 random(27);
        for (const auto& [call, k] : counts) {
            if (call == "ftruncate") {
                continue;
            }
            // The short form takes every fourth early point, and always the first few.
            for (int n = 1; n <= k.early; ++n) {
                if (longForm || n <= 3 || n % 4 == 0) {
                    killAt(tapeTemplate, baseAudio, call, n);
                }
            }
            const int later = longForm ? 40 / static_cast<int>(counts.size() - 1) + 1 : 1;
            for (int i = 0; i < later && k.total > k.early; ++i) {
                const int n = k.early + 1 + static_cast<int>(random() % static_cast<unsigned>(k.total - k.early));
                killAt(tapeTemplate, baseAudio, call, n);
            }
        }
        std::cout << points << " kills, worst loss " << worstLoss / bytesPerSecond << " s" << std::endl;
        RecordProperty("kills", points);
        RecordProperty("worstLossBytes", static_cast<int>(worstLoss));
    }
};

TEST_F(RecordCrash, ANewTapeKeepsItsRecordingWhereverTheRecorderIsKilled)
{
    killEverywhere("", "");
}

TEST_F(RecordCrash, AnAppendedRecordingKeepsTheTapeAndItsOwnAudioWhereverTheRecorderIsKilled)
{
    const std::string base = dir.file("base.tap");
    ASSERT_EQ(test::runTool(env(), "record " + base + " --seconds 10", dir).status, 0);
    const std::string baseAudio = reopenedAudio(base);
    ASSERT_EQ(baseAudio, input.substr(0, 10 * rate * 2));
    killEverywhere(base, baseAudio);
}

// Room freed by a deletion at the start of the file: what the recording wrote
// there is followed by older audio, so after a crash only the header can tell
// where it ends.
TEST_F(RecordCrash, ARecordingIntoRoomFreedInTheMiddleOfTheFileKeepsItsAudioWhereverTheRecorderIsKilled)
{
    const std::string base = dir.file("base.tap");
    for (int song = 0; song < 2; ++song) {
        ASSERT_EQ(test::runTool(env(), "record " + base + " --seconds 10", dir).status, 0);
    }
    ASSERT_EQ(test::runTool("", "delete " + base + " 1", dir).status, 0);
    const std::string baseAudio = reopenedAudio(base);
    ASSERT_EQ(baseAudio, input.substr(0, 10 * rate * 2));
    killEverywhere(base, baseAudio);
}

}  // namespace
}  // namespace tavisto
