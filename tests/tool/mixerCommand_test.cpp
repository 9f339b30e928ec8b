// tavisto-tool mixer against a private sound server with a second null
// sink whose monitor is the recording source.

#include "pulseServer.h"
#include "support/toolRun.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

class MixerCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        TAVISTO_REQUIRE_SERVER(server);
        // The second null sink adds the "再生中の音 (Second)" recording row and input that the expected
        // output below lists.
        ASSERT_TRUE(test::PulseServer::addSecondSink());
    }
    // Each run clears TAVISTO_AUDIO, runs in the fixture's temporary directory and puts "mixer"
    // before the given arguments.
    test::ToolRun tool(const std::string& args) { return test::runTool("TAVISTO_AUDIO=", "mixer " + args, dir); }

    test::PulseServer server;
    test::TempDir dir;
};

TEST_F(MixerCommand, PrintsTheRowsAndInputsAsTheDialogFillsThem)
{
    // The rows report the louder channel as the level and the quieter one as a balance: 40% left
    // and 20% right show as level 40, balance -50, because 20 is half of 40.
    test::PulseServer::pactl("set-sink-volume test 40% 20%");
    const auto r = tool("");
    EXPECT_EQ(r.status, 0) << r.err;
    // No row 1 appears: without a loopback there is no monitoring row, as the first refused case
    // below shows.
    EXPECT_EQ(r.out,
              "row 0\t再生中の音 (Second)録音ボリューム\t100\t0\toff\n"
              "row 2\tWAVEボリューム\t100\t0\toff\n"
              "row 3\t全体ボリューム\t40\t-50\toff\n"
              "input\t再生中の音 (Second)\t*\n");
}

TEST_F(MixerCommand, SetChangesTheServerThroughTheRows)
{
    // Level 60 with balance 50 keeps the right channel at 60 and halves the left, so the server
    // should hold 30 and 60.
    auto r = tool("set 3 --level 60 --balance 50 --mute on");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string volume = test::PulseServer::pactl("get-sink-volume test");
    EXPECT_EQ(test::PulseServer::percents(volume), (std::vector<int>{30, 60})) << volume;
    EXPECT_EQ(test::PulseServer::pactl("get-sink-mute test"), "Mute: yes\n");
    // Row 0 sets the volume of second.monitor, the recording source.
    r = tool("set 0 --level 25");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(test::PulseServer::pactl("get-source-volume second.monitor").find(" 25%"), std::string::npos);
    EXPECT_EQ(tool("input '再生中の音 (Second)'").status, 0);
}

TEST_F(MixerCommand, RefusesWhatTheRowsDoNotHave)
{
    struct Case {
        const char* args;
        int status;
    };
    // Status 1 is for things the server lacks and status 2 for arguments the command rejects;
    // every case must also print a message.
    const Case cases[] = {
        {"set 1 --level 10", 1},  // no loopback: no monitoring row
        {"set 4 --level 10", 2},
        {"set 3 --level 101", 2},
        {"set 3 --mute maybe", 2},
        {"set 3", 2},
        {"input Nothing", 1},
        {"frobnicate", 2},
    };
    for (const Case& c : cases) {
        const auto r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        EXPECT_NE(r.err, "") << c.args;
    }
}

TEST_F(MixerCommand, WithoutAServerItFailsWithAMessage)
{
    // With the server gone the tool has no mixer to read, so even the plain listing fails.
    server.kill();
    const auto r = tool("");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no mixer"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tavisto
