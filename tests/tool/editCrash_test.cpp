// tavisto-tool transfer (move and copy, from the longer tape to the shorter
// and back) and export --delete killed at their writes, syncs, renames and
// unlinks (strace fault injection): both tapes check as sound or recoverable,
// and after reopening every song is on at least one tape (or, exported, in a
// file of its own) with its audio byte-identical and its name and date kept.
//
// The short form kills at a sample of the points; TAVISTO_CRASH_LONG=1 kills
// at every one (scripts/edit-crash-test).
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

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

namespace tavisto {
namespace {

constexpr int rate = 8000;
const char* const killedCalls[] = {"write",  "pwrite64", "fsync",     "fdatasync", "rename",
                                   "renameat", "renameat2", "unlink", "unlinkat"};

struct Song {
    std::string name;
    double date = 0;
    std::string audio;
};

std::string songSamples(double seconds, int seed)
{
    std::string out;
    const auto frames = static_cast<std::uint64_t>(seconds * rate);
    for (std::uint64_t f = 0; f < frames; ++f) {
        const auto v = static_cast<std::int16_t>(static_cast<int>((f * 7919 + static_cast<std::uint64_t>(seed) * 104729) % 20000) - 10000);
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return out;
}

// The samples of a WAV file's data chunk; empty when it has none.
std::string wavData(const std::string& bytes)
{
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const auto size = static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 4])) |
                          static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 5])) << 8 |
                          static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 6])) << 16 |
                          static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 7])) << 24;
        if (bytes.compare(at, 4, "data") == 0) {
            return bytes.substr(at + 8, size);
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// A command to kill and what its tapes must show afterwards.
struct CrashCase {
    const char* what;
    std::string command;  // with the places {A}, {B} (the tapes) and {OUT} (a folder)
    bool copy;            // the source keeps its songs as they were
    const char* source;   // "A" or "B"
};

class EditCrash : public ::testing::Test {
protected:
    test::TempDir dir;
    bool longForm = std::getenv("TAVISTO_CRASH_LONG") != nullptr;
    std::map<std::string, std::string> templates;  // tape name → its bytes before the command
    std::map<std::string, std::vector<Song>> before;
    int points = 0;

    void SetUp() override
    {
        if (!test::haveStrace()) {
            GTEST_SKIP() << "strace is not installed (scripts/setup-deps)";
        }
        test::writeToolSettings(dir);
        // A, the longer tape: three songs, two of one name (every tape's
        // default label is the same); B, the shorter: one.
        makeTape("A", {{"同じ名前", 1.5}, {"同じ名前", 1.0}, {"三曲目", 0.5}});
        makeTape("B", {{"B1", 0.7}});
    }

    std::string env() const { return "XDG_CONFIG_HOME=" + dir.file("config"); }
    std::string tapePath(const std::string& name) const { return dir.file(name + ".tap"); }
    std::string out() const { return dir.file("out"); }

    void makeTape(const std::string& name, const std::vector<std::pair<std::string, double>>& songs)
    {
        std::string args = "import " + tapePath(name);
        std::string names;
        int seed = static_cast<int>(templates.size()) * 10;
        for (const auto& [title, seconds] : songs) {
            const std::string wav = dir.file(name + std::to_string(++seed) + ".wav");
            test::writeFile(wav, test::pcmWav(songSamples(seconds, seed), 1, rate));
            args += " " + wav;
            names += title + "\n";
        }
        ASSERT_EQ(test::runTool(env(), args, dir).status, 0);
        test::writeFile(dir.file("names.txt"), names);
        ASSERT_EQ(test::runTool(env(), "names " + tapePath(name) + " " + dir.file("names.txt"), dir).status, 0);
        templates[name] = test::readFile(tapePath(name));
        before[name] = reopenedSongs(tapePath(name));
        ASSERT_EQ(before[name].size(), songs.size());
        ::unlink(tapePath(name).c_str());
        test::writeFile(tapePath(name), templates[name]);
    }

    std::string expand(std::string command) const
    {
        const std::pair<std::string, std::string> places[] = {
            {"{A}", tapePath("A")}, {"{B}", tapePath("B")}, {"{OUT}", out()}};
        for (const auto& [from, to] : places) {
            for (std::size_t at; (at = command.find(from)) != std::string::npos;) {
                command.replace(at, from.size(), to);
            }
        }
        return command;
    }

    void prepare()
    {
        for (const auto& [name, bytes] : templates) {
            ::unlink((tapePath(name) + "-journal").c_str());
            test::writeFile(tapePath(name), bytes);
        }
        if (DIR* d = ::opendir(out().c_str())) {
            while (const dirent* e = ::readdir(d)) {
                ::unlink((out() + "/" + e->d_name).c_str());
            }
            ::closedir(d);
        }
        ::mkdir(out().c_str(), 0755);
    }

    // The songs of a tape opened for writing, as the program opens it after a crash.
    std::vector<Song> reopenedSongs(const std::string& path)
    {
        test::StandaloneTape opened;
        Tape& tape = opened.tape;
        test::RecordingMessagePort& port = opened.port;
        std::vector<Song> songs;
        if (!tape.openTapeFile(path, false)) {
            ADD_FAILURE() << path << ": " << (port.shown.empty() ? "" : port.shown.back().text);
            return songs;
        }
        EXPECT_EQ(checkTapeInvariants(tape), std::vector<std::string>{}) << path;
        for (int i = 0; i < tape.numMarkers; ++i) {
            if (tape.markers[i].kind != MARKER_SONG) {
                continue;
            }
            double end = tape.getTapeLength();
            for (int k = i + 1; k < tape.numMarkers; ++k) {
                if (tape.markers[k].kind == MARKER_SONG) {
                    end = tape.markers[k].pos;
                    break;
                }
            }
            Song s;
            s.name = tape.markers[i].commentText();
            s.date = tape.recordingDateAt(tape.markers[i].pos);
            s.audio.resize(static_cast<std::size_t>(end - tape.markers[i].pos));
            TapeLocation c = tape.tapePosToBlock(tape.markers[i].pos);
            EXPECT_EQ(tape.readFromFile(c, s.audio.data(), static_cast<std::int32_t>(s.audio.size())),
                      static_cast<std::int32_t>(s.audio.size()));
            songs.push_back(std::move(s));
        }
        tape.closeTapeFile();
        EXPECT_TRUE(port.shown.empty()) << path << ": " << port.shown.front().text;
        return songs;
    }

    // The audio of every exported file under its final name.
    std::vector<std::string> exportedAudio()
    {
        std::vector<std::string> files;
        if (DIR* d = ::opendir(out().c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n[0] != '.') {
                    files.push_back(wavData(test::readFile(out() + "/" + n)));
                }
            }
            ::closedir(d);
        }
        return files;
    }

    static bool holds(const std::vector<Song>& songs, const Song& s)
    {
        return std::any_of(songs.begin(), songs.end(), [&](const Song& t) {
            return t.name == s.name && t.date == s.date && t.audio == s.audio;
        });
    }

    void checkAfterKill(const CrashCase& c)
    {
        std::map<std::string, std::vector<Song>> after;
        for (const auto& [name, bytes] : templates) {
            // A tape the command left as it was checked sound before.
            if (fileExists(tapePath(name) + "-journal") || test::readFile(tapePath(name)) != bytes) {
                const test::ToolRun checked = test::runTool(env(), "check " + tapePath(name), dir);
                EXPECT_TRUE(checked.status == 0 || checked.status == 3) << name << ": " << checked.out << checked.err;
            }
            after[name] = reopenedSongs(tapePath(name));
        }
        const std::vector<std::string> files = exportedAudio();
        // A file under its final name is whole: one song's audio, all of it.
        for (const std::string& audio : files) {
            EXPECT_TRUE(std::any_of(before["A"].begin(), before["A"].end(), [&](const Song& s) { return s.audio == audio; }))
                << "an exported file holds no song whole";
        }
        for (const auto& [name, songs] : before) {
            for (const Song& s : songs) {
                const bool onTape = holds(after["A"], s) || holds(after["B"], s);
                const bool inFile = std::find(files.begin(), files.end(), s.audio) != files.end();
                EXPECT_TRUE(onTape || inFile) << "song " << s.name << " of " << name << " is lost";
            }
        }
        if (c.copy) {
            EXPECT_EQ(after[c.source].size(), before[c.source].size()) << "a copy changed its source";
            for (const Song& s : before[c.source]) {
                EXPECT_TRUE(holds(after[c.source], s)) << "a copy changed song " << s.name << " of its source";
            }
        }
    }

    std::map<std::string, int> countCalls(const std::string& command)
    {
        prepare();
        const std::string log = dir.file("trace.txt");
        std::string calls;
        for (const char* c : killedCalls) {
            calls += std::string(calls.empty() ? "" : ",") + c;
        }
        const test::ToolRun r = test::runTool(env() + " strace -f -qq -o " + log + " -e trace=" + calls, command, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        std::map<std::string, int> counts;
        const std::regex line(R"(^\d+\s+(\w+)\()");
        std::istringstream in(test::readFile(log));
        std::string text;
        while (std::getline(in, text)) {
            std::smatch m;
            if (std::regex_search(text, m, line)) {
                ++counts[m[1]];
            }
        }
        return counts;
    }

    // A kill leaves the files as the calls before it changed them, so the
    // short form kills where they change: at every header write, rename and
    // unlink, and at some of the plain writes (exported audio, output).
    static bool inShortForm(const std::string& call, int n, int total)
    {
        if (call == "fsync" || call == "fdatasync") {
            return false;
        }
        return call != "write" || n == 1 || n == total || n % 4 == 0;
    }

    void killEverywhere(const CrashCase& c)
    {
        const int pointsBefore = points;
        const std::string command = expand(c.command);
        // The command's own result, not killed, as the reference.
        const auto counts = countCalls(command);
        checkAfterKill(c);
        for (const auto& [call, total] : counts) {
            for (int n = 1; n <= total; ++n) {
                if (!longForm && !inShortForm(call, n, total)) {
                    continue;
                }
                SCOPED_TRACE(std::string(c.what) + ": " + call + " #" + std::to_string(n));
                ++points;
                prepare();
                test::runTool(env() + " strace -f -qq -o /dev/null -e trace=" + call + " -e inject=" + call +
                                  ":signal=KILL:when=" + std::to_string(n),
                              command, dir);
                checkAfterKill(c);
                if (HasFailure()) {
                    return;
                }
            }
        }
        std::cout << c.what << ": " << points - pointsBefore << " kills" << std::endl;
    }
};

TEST_F(EditCrash, AKilledTransferLeavesEverySongOnATapeWithItsNameDateAndAudio)
{
    const CrashCase cases[] = {
        {"move from the longer tape", "transfer {A} 2 {B} end", false, "A"},
        {"move from the shorter tape", "transfer {B} 1 {A} 2", false, "B"},
        {"copy from the longer tape", "transfer {A} 1 {B} 1 --copy", true, "A"},
        {"copy from the shorter tape", "transfer {B} 1 {A} end --copy", true, "B"},
    };
    for (const CrashCase& c : cases) {
        killEverywhere(c);
    }
    std::cout << points << " kills" << std::endl;
    RecordProperty("kills", points);
}

TEST_F(EditCrash, AKilledExportWithDeletionLeavesEverySongOnTheTapeOrInAFileOfItsOwn)
{
    killEverywhere({"export with deletion", "export {A} --to {OUT} --overwrite always --delete", false, "A"});
    std::cout << points << " kills" << std::endl;
    RecordProperty("kills", points);
}

// A power cut is no kill: what a tape forgets must be on the disk elsewhere
// first. The exported file and its name in the folder are synced before the
// tape's header without the song is written.
TEST_F(EditCrash, AnExportedFileAndItsFolderAreSyncedBeforeTheTapeForgetsTheSong)
{
    prepare();
    const std::string log = dir.file("order.txt");
    const test::ToolRun r = test::runTool(
        env() + " strace -f -qq -y -o " + log + " -e trace=write,pwrite64,fsync,fdatasync,rename,renameat,renameat2",
        expand("export {B} --to {OUT} --overwrite always --delete"), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = out() + "/B1.wav";
    const std::regex fdCall(R"(^\d+\s+(\w+)\(\d+<([^>]*)>)");
    const std::regex renameCall(R"re(^\d+\s+rename\w*\(.*"([^"]*)"(?:, \w+)?\) = 0)re");
    int line = 0, renamed = -1, fileSynced = -1, folderSynced = -1, tapeWritten = -1;
    std::istringstream in(test::readFile(log));
    for (std::string text; std::getline(in, text); ++line) {
        std::smatch m;
        if (std::regex_search(text, m, renameCall) && m[1] == file && renamed < 0) {
            renamed = line;
        } else if (std::regex_search(text, m, fdCall) && renamed >= 0) {
            const std::string call = m[1], path = m[2];
            if ((call == "fsync" || call == "fdatasync") && path == file && fileSynced < 0) {
                fileSynced = line;
            } else if ((call == "fsync" || call == "fdatasync") && path == out() && folderSynced < 0) {
                folderSynced = line;
            } else if ((call == "write" || call == "pwrite64") && path.rfind(tapePath("B"), 0) == 0 && tapeWritten < 0) {
                tapeWritten = line;
            }
        }
    }
    ASSERT_GE(renamed, 0) << test::readFile(log);
    ASSERT_GE(tapeWritten, 0) << "the tape was not saved";
    EXPECT_GT(fileSynced, renamed);
    EXPECT_LT(fileSynced, tapeWritten) << "the file is synced after the tape forgot its song, or never";
    EXPECT_GT(folderSynced, renamed);
    EXPECT_LT(folderSynced, tapeWritten) << "the folder is synced after the tape forgot the song, or never";
    EXPECT_TRUE(reopenedSongs(tapePath("B")).empty());
}

}  // namespace
}  // namespace tavisto
