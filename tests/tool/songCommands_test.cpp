#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "support/toolRun.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using test::ToolRun;

class SongCommands : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string tapePath = dir.file("radio.tap");

    void SetUp() override
    {
        // The tool reads the user's settings; keep the test's own.
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        test::RecordingMessagePort port;
        TapeOwner owner;
        Settings settings;
        NewTapeSettings newTape{true, 10, 10};
        Tape tape(port, owner, settings, newTape);
        ASSERT_TRUE(tape.newTapeFile(tapePath));
        tape.setBufferBytes(17640);
        ASSERT_TRUE(tape.beginAppend(17640, APPEND_RECORDING));
        std::vector<unsigned char> audio(352800, 3);  // two seconds
        ASSERT_TRUE(tape.appendBytes(audio.data(), static_cast<std::int32_t>(audio.size())));
        tape.finishRecordBlock();
        tape.closeTapeFile();
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    ToolRun tool(const std::string& args) { return test::runTool("", args, dir); }
    std::string tape() const { return "'" + tapePath + "'"; }
    void expectChecked()
    {
        const ToolRun r = tool("check " + tape());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "ok\n");
    }
};

TEST_F(SongCommands, MarkersAreAddedMovedRemovedAndListed)
{
    EXPECT_EQ(tool("marker add " + tape() + " --song 0").status, 0);
    EXPECT_EQ(tool("marker add " + tape() + " --song 176400 --name 'ライブ'").out, "1\n");
    EXPECT_EQ(tool("marker add " + tape() + " --mark 88201").out, "1\n");  // rounded to a frame: 88200
    ToolRun songs = tool("songs " + tape());
    EXPECT_EQ(songs.status, 0);
    EXPECT_EQ(songs.out.rfind("001\t無題001\t00:00:01.0\t", 0), 0u) << songs.out;
    EXPECT_NE(songs.out.find("\r\n002\tライブ\t00:00:01.0\t"), std::string::npos) << songs.out;
    expectChecked();

    // The mark moves past the second song and the table stays sorted.
    EXPECT_EQ(tool("marker move " + tape() + " 1 264600").out, "2\n");
    EXPECT_EQ(tool("marker remove " + tape() + " 0").status, 0);
    EXPECT_EQ(tool("label " + tape() + " '朝のラジオ'").status, 0);
    EXPECT_EQ(tool("marker add " + tape() + " --song 0").status, 0);
    songs = tool("songs " + tape());
    EXPECT_EQ(songs.out.rfind("001\t朝のラジオ001\t", 0), 0u) << songs.out;
    expectChecked();
}

TEST_F(SongCommands, BadRequestsChangeNothing)
{
    ASSERT_EQ(tool("marker add " + tape() + " --song 0").status, 0);
    const std::string before = test::readFile(tapePath);
    struct Case {
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"marker add TAPE --song 352804", 1, "outside the tape"},
        {"marker add TAPE --song -1", 1, "outside the tape"},
        {"marker add TAPE --song x", 1, "outside the tape"},
        {"marker remove TAPE 1", 1, "there is no marker 1"},
        {"marker move TAPE -1 0", 1, "there is no marker -1"},
        {"marker add TAPE --tune 0", 2, "usage"},
        {"marker add " , 2, "usage"},
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        const auto at = args.find("TAPE");
        if (at != std::string::npos) {
            args.replace(at, 4, tape());
        }
        const ToolRun r = tool(args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_EQ(test::readFile(tapePath), before);
    EXPECT_EQ(tool("marker add " + dir.file("missing.tap") + " --song 0").status, 1);

    // A read-only tape: refused, and no index on stdout for a script to take.
    ::chmod(tapePath.c_str(), 0444);
    for (const char* args : {"marker add TAPE --song 100", "marker move TAPE 0 100"}) {
        std::string a = args;
        a.replace(a.find("TAPE"), 4, tape());
        const ToolRun r = tool(a);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("読み取り専用"), std::string::npos) << args << ": " << r.err;
    }
    ::chmod(tapePath.c_str(), 0644);
    EXPECT_EQ(test::readFile(tapePath), before);
}

TEST_F(SongCommands, AFullMarkerTableIsReported)
{
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(tool("marker add " + tape() + " --mark " + std::to_string(i * 4)).status, 0);
    }
    const ToolRun r = tool("marker add " + tape() + " --song 400");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("これ以上、曲間やマークは追加できません"), std::string::npos) << r.err;
    expectChecked();
}

}  // namespace
}  // namespace tavisto
