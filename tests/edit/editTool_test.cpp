// tavisto-tool's song edits: the same operations as the window on files,
// exit 0 with the header written, or the message and exit 1 with the file
// unchanged.
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "support/toolRun.h"
#include "tape/markers.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <random>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using test::ToolRun;
using Bytes = std::vector<unsigned char>;

// The library's view of a tape file, to make fixtures and read results.
struct LibraryTape {
    test::RecordingMessagePort port;
    DeckState deck;
    TapeView view;
    Settings settings;
    NewTapeSettings newTape{true, 64, 64};
    Tape tape{port, deck, settings, newTape};
    Markers markers{tape, deck, view, port, settings};
};

class EditTool : public ::testing::Test {
protected:
    test::TempDir dir;
    std::vector<Bytes> songs;

    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // A tape of songs S1, S2 ... of random bytes; song 2 has a mark.
    std::string makeTape(const std::string& name, const std::vector<std::size_t>& lengths)
    {
        const std::string path = dir.file(name);
        LibraryTape library;
        Tape& tape = library.tape;
        Markers& markers = library.markers;
        EXPECT_TRUE(tape.newTapeFile(path));
        tape.setBufferBytes(4096);
        std::mt19937 rng(static_cast<unsigned>(lengths.size() * 31 + name.size()));
        songs.clear();
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            const int i = markers.insertMarker(MARKER_SONG, tape.getTapeLength(), false, false, true);
            markers.setComment(i, "S" + std::to_string(k + 1));
            Bytes audio(lengths[k]);
            for (auto& b : audio) {
                b = static_cast<unsigned char>(rng());
            }
            songs.push_back(audio);
            EXPECT_TRUE(tape.beginAppend(4096, APPEND_TRANSFER));
            EXPECT_TRUE(tape.appendBytes(audio.data(), static_cast<std::int32_t>(audio.size())));
            tape.finishRecordBlock();
            if (k == 1) {
                markers.insertMarker(MARKER_MARK, tape.getTapeLength() - 100, false, false, true);
            }
        }
        tape.closeTapeFile();
        return path;
    }

    // The tape's audio in tape order and its marker names.
    std::pair<Bytes, std::vector<std::string>> contents(const std::string& path)
    {
        LibraryTape library;
        Tape& tape = library.tape;
        Markers& markers = library.markers;
        EXPECT_TRUE(tape.openTapeFile(path, false));
        Bytes audio(static_cast<std::size_t>(tape.getTapeLength()));
        TapeLocation cursor = tape.tapePosToBlock(0);
        if (!audio.empty()) {
            tape.readFromFile(cursor, audio.data(), static_cast<std::int32_t>(audio.size()));
        }
        std::vector<std::string> names;
        for (int i = 0; i < tape.numMarkers; ++i) {
            names.push_back(markers.getComment(i));
        }
        tape.closeTapeFile();
        return {audio, names};
    }

    ToolRun tool(const std::string& args) { return test::runTool("", args, dir); }

    void expectChecked(const std::string& path)
    {
        const ToolRun r = tool("check '" + path + "'");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "ok\n");
    }

    Bytes cat(std::initializer_list<int> order) const
    {
        Bytes out;
        for (const int k : order) {
            out.insert(out.end(), songs[k].begin(), songs[k].end());
        }
        return out;
    }
};

TEST_F(EditTool, DeleteJoinAndMoveEditTheTapeAsTheWindowDoes)
{
    struct Case {
        const char* args;  // after the tape
        const char* command;
        std::initializer_list<int> order;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"1 3", "delete", {1, 3}, {"S2", "", "S4"}},
        {"2 3", "join", {0, 1, 2, 3}, {"S1", "S2", "", "S4"}},
        {"1 end", "move", {1, 2, 3, 0}, {"S2", "", "S3", "S4", "S1"}},
        {"4 2", "move", {0, 3, 1, 2}, {"S1", "S4", "S2", "", "S3"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        const std::string path = makeTape("t" + std::to_string(++n) + ".tap", {4000, 4004, 4008, 4012});
        const ToolRun r = tool(std::string(c.command) + " '" + path + "' " + c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto [audio, names] = contents(path);
        EXPECT_EQ(audio, cat(c.order));
        EXPECT_EQ(names, c.names);
        expectChecked(path);
    }
}

TEST_F(EditTool, ARefusedEditPrintsItsMessageAndLeavesTheFileAsItWas)
{
    struct Case {
        const char* command;
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"join", "2 2", "join needs two or more songs in a row"},
        {"delete", "9", "there is no song 9"},
        {"move", "1 x", "there is no song x"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string path = makeTape("r" + std::to_string(++n) + ".tap", {4000, 4004});
        const std::string before = test::readFile(path);
        const ToolRun r = tool(std::string(c.command) + " '" + path + "' " + c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(test::readFile(path) == before);
    }
}

TEST_F(EditTool, TransferMovesOrCopiesASongToAnotherTape)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        const std::string dst = makeTape(copy ? "dc.tap" : "dm.tap", {3000, 3004});
        const std::vector<Bytes> dstSongs = songs;
        const std::string src = makeTape(copy ? "sc.tap" : "sm.tap", {4000, 4004, 4008});
        const ToolRun r =
            tool("transfer '" + src + "' 2 '" + dst + "' 2" + (copy ? " --copy" : ""));
        ASSERT_EQ(r.status, 0) << r.err;
        Bytes expected = dstSongs[0];
        expected.insert(expected.end(), songs[1].begin(), songs[1].end());
        expected.insert(expected.end(), dstSongs[1].begin(), dstSongs[1].end());
        EXPECT_EQ(contents(dst).first, expected);
        EXPECT_EQ(contents(dst).second, (std::vector<std::string>{"S1", "S2", "", "S2", ""}));
        EXPECT_EQ(contents(src).first, copy ? cat({0, 1, 2}) : cat({0, 2}));
        expectChecked(src);
        expectChecked(dst);
    }
}

TEST_F(EditTool, ARefusedTransferLeavesBothFilesAsTheyWere)
{
    const std::string dst = dir.file("other.tap");
    ASSERT_EQ(tool("new '" + dst + "'").status, 0);
    const std::string src = makeTape("s.tap", {4000, 4004});
    // A different format on the non-empty destination.
    const std::string dst2 = makeTape("d.tap", {3000});
    {
        LibraryTape library;
        Tape& tape = library.tape;
        ASSERT_TRUE(tape.openTapeFile(dst2, false));
        tape.format.nSamplesPerSec = 48000;
        tape.format.nAvgBytesPerSec = 192000;
        tape.headerIsModified = true;
        tape.closeTapeFile();
    }
    const std::string srcBefore = test::readFile(src);
    const std::string dstBefore = test::readFile(dst2);
    const ToolRun r = tool("transfer '" + src + "' 1 '" + dst2 + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("録音フォーマットが違うテープファイルからの移動、コピーは出来ません"), std::string::npos) << r.err;
    EXPECT_TRUE(test::readFile(src) == srcBefore);
    EXPECT_TRUE(test::readFile(dst2) == dstBefore);
}

TEST_F(EditTool, FadeAndBlankChangeTheSongAndRefusalsLeaveTheFile)
{
    // 44.1 kHz 16-bit stereo: one second is 176400 bytes.
    const std::string path = makeTape("f.tap", {4000, 2 * 176400, 4008});
    ToolRun r = tool("fade '" + path + "' 2 --out 1");
    ASSERT_EQ(r.status, 0) << r.err;
    auto [audio, names] = contents(path);
    ASSERT_EQ(audio.size(), 4000u + 2 * 176400 + 4008);
    EXPECT_TRUE(std::equal(audio.begin(), audio.begin() + 4000 + 176400, cat({0, 1}).begin()));
    EXPECT_FALSE(std::equal(audio.begin() + 4000 + 176400, audio.end() - 4008, songs[1].begin() + 176400));
    expectChecked(path);

    r = tool("blank '" + path + "' 1 --end 0.5");
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes faded = audio;
    std::tie(audio, names) = contents(path);
    Bytes expected(faded.begin(), faded.begin() + 4000);
    expected.insert(expected.end(), 88200, 0);
    expected.insert(expected.end(), faded.begin() + 4000, faded.end());
    EXPECT_EQ(audio, expected);
    expectChecked(path);

    struct Case {
        const char* args;
        const char* message;
    };
    const Case refusals[] = {
        {"fade TAPE 1 --in 1", "曲が短すぎます。"},
        {"fade TAPE 2 --in x", "フェードイン・アウトの時間が数字ではありません。"},
        {"blank TAPE 2 --start 1s", "ブランクの時間が数字ではありません。"},
        {"blank TAPE 4 --start 1", "there is no song 4"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.args);
        std::string args = c.args;
        args.replace(args.find("TAPE"), 4, "'" + path + "'");
        const std::string before = test::readFile(path);
        r = tool(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(test::readFile(path) == before);
    }
}

}  // namespace
}  // namespace tavisto
