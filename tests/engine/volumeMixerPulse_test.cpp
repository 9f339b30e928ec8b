// The volume rows against a private PulseAudio server: a second null sink
// ("Second") whose monitor is the recording source, looped back into the
// default sink as the input's monitoring. What the rows write, pactl sees;
// what pactl changes, the rows follow; a server that goes away or stops
// answering is reported, never waited for.

#include "engine/volumeMixer.h"
#include "pulseServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tavisto {
namespace {

class RecordingView : public VolumeMixerView {
public:
    void rowChanged(int row) override { ++changes[row]; }
    void mixerFailed(const std::string& text) override { failures.push_back(text); }
    int changes[mixerRowCount] = {};
    std::vector<std::string> failures;
};

bool waitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class VolumeMixerPulse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.error(), "");
        ASSERT_TRUE(test::PulseServer::addSecondSink());
        ASSERT_NE(test::PulseServer::pactl("load-module module-loopback source=second.monitor sink=test"), "");
        mixer.setView(&view);
        mixer.ensureOpen();
    }

    static std::string sinkVolume() { return test::PulseServer::pactl("get-sink-volume test"); }
    static std::string loopbackMute()
    {
        const std::string all = test::PulseServer::pactl("list sink-inputs");
        const auto at = all.find("Mute: ");
        return at == std::string::npos ? "" : all.substr(at + 6, all.find('\n', at) - at - 6);
    }

    test::PulseServer server;
    test::TempDir dir;
    Settings settings;
    ErrorLog log{dir.file("errorLog.txt")};
    VolumeMixer mixer{settings, log};
    RecordingView view;
};

TEST_F(VolumeMixerPulse, RowsAreTheSourceItsLoopbackOurPlaybackAndTheSink)
{
    ASSERT_EQ(mixer.inputs().size(), 1u);  // a null source has no ports to choose from
    EXPECT_EQ(mixer.inputs()[0].name, "Monitor of Second");
    EXPECT_EQ(mixer.selectedInput(), 0);
    const std::string labels[] = {"Monitor of Second録音ボリューム", "Monitor of Secondボリューム", "WAVEボリューム",
                                  "全体ボリューム"};
    const std::string tags[] = {"Monitor of Second録音", "Monitor of Second", "WAVE", "全体"};
    for (int i = 0; i < mixerRowCount; ++i) {
        EXPECT_TRUE(mixer.row(i).enabled) << i;
        EXPECT_TRUE(mixer.row(i).visible) << i;
        EXPECT_TRUE(mixer.row(i).stereo) << i;
        EXPECT_TRUE(mixer.row(i).hasMute) << i;
        EXPECT_EQ(mixer.row(i).label, labels[i]);
        EXPECT_EQ(mixer.row(i).tag, tags[i]);
    }
    EXPECT_EQ(mixer.row(3).level, 100);

    // Without a loopback there is no monitoring row.
    test::PulseServer::pactl("unload-module module-loopback");
    mixer.openPlayMixer();
    EXPECT_FALSE(mixer.row(1).visible);
    EXPECT_TRUE(mixer.row(0).enabled);
}

TEST_F(VolumeMixerPulse, SinkRowWritesLevelBalanceAndMute)
{
    mixer.setLevel(3, 50);
    EXPECT_EQ(test::PulseServer::percents(sinkVolume()), (std::vector<int>{50, 50})) << sinkVolume();
    mixer.setBalance(3, -50);  // the right channel at half the left
    EXPECT_EQ(test::PulseServer::percents(sinkVolume()), (std::vector<int>{50, 25})) << sinkVolume();
    mixer.setBalance(3, 100);
    EXPECT_EQ(test::PulseServer::percents(sinkVolume()), (std::vector<int>{0, 50})) << sinkVolume();
    for (const bool on : {true, false}) {
        mixer.setMute(3, on);
        EXPECT_EQ(test::PulseServer::pactl("get-sink-mute test"), on ? "Mute: yes\n" : "Mute: no\n");
    }
}

TEST_F(VolumeMixerPulse, ChangesMadeElsewhereReachTheRows)
{
    test::PulseServer::pactl("set-sink-volume test 30%");
    test::PulseServer::pactl("set-source-mute second.monitor 1");
    EXPECT_TRUE(waitUntil([&] {
        mixer.pollChanges();
        return mixer.row(3).level == 30 && mixer.row(0).mute;
    })) << mixer.row(3).level;
    EXPECT_GT(view.changes[3], 0);
    EXPECT_TRUE(view.failures.empty());
}

TEST_F(VolumeMixerPulse, AutomaticMuteHoldsWhileAnyWindowPlays)
{
    settings.useAutoMute = true;
    ASSERT_EQ(loopbackMute(), "no");
    mixer.waveOutputStarted();
    mixer.waveOutputStarted();
    EXPECT_EQ(loopbackMute(), "yes");
    mixer.waveOutputStopped();
    EXPECT_EQ(loopbackMute(), "yes");
    mixer.waveOutputStopped();
    EXPECT_EQ(loopbackMute(), "no");
    mixer.waveOutputStopped();  // more closes than opens change nothing
    EXPECT_EQ(mixer.outputCount(), 0);

    settings.useAutoMute = false;
    mixer.waveOutputStarted();
    EXPECT_EQ(loopbackMute(), "no");
    settings.useAutoMute = true;
    mixer.applyAutoMute();  // switching it on applies the playing state at once
    EXPECT_EQ(loopbackMute(), "yes");
}

TEST_F(VolumeMixerPulse, AutomaticLevelLowersTheSourceDownToItsFloor)
{
    mixer.overLevelOccured();
    EXPECT_NE(test::PulseServer::pactl("get-source-volume second.monitor").find(" 95%"), std::string::npos);
    int previous = mixer.row(0).level;
    for (int i = 0; i < 40; ++i) {
        mixer.overLevelOccured();
        EXPECT_LE(mixer.row(0).level, previous);
        EXPECT_GE(mixer.row(0).level, 0);
        previous = mixer.row(0).level;
    }
    EXPECT_LE(previous, 1);
    test::PulseServer::pactl("set-source-volume second.monitor 0");
    ASSERT_TRUE(waitUntil([&] {
        mixer.pollChanges();
        return mixer.row(0).level == 0;
    }));
    mixer.overLevelOccured();
    EXPECT_EQ(mixer.row(0).level, 0);
    EXPECT_NE(test::PulseServer::pactl("get-source-volume second.monitor").find(" 0%"), std::string::npos);
}

TEST_F(VolumeMixerPulse, AServerThatGoesAwayIsReportedOnce)
{
    server.kill();
    ASSERT_TRUE(waitUntil([&] {
        mixer.pollChanges();
        return !view.failures.empty();
    }));
    EXPECT_EQ(view.failures.size(), 1u);
    for (int i = 0; i < mixerRowCount; ++i) {
        EXPECT_FALSE(mixer.row(i).enabled) << i;
    }
    mixer.setLevel(3, 10);  // a disabled row does nothing
    mixer.pollChanges();
    EXPECT_EQ(view.failures.size(), 1u);
}

TEST_F(VolumeMixerPulse, AServerThatStopsAnsweringIsAnErrorNotAHang)
{
    server.pause();
    mixer.setLevel(3, 40);  // gives up after the answer timeout
    server.resume();
    ASSERT_EQ(view.failures.size(), 1u);
    EXPECT_FALSE(mixer.row(3).enabled);
    // The next opening finds the server again.
    mixer.openPlayMixer();
    mixer.openRecMixer();
    EXPECT_TRUE(mixer.row(3).enabled);
}

}  // namespace
}  // namespace tavisto
