// The volume rows against a private PulseAudio server: a second null sink
// ("Second") whose monitor is the recording source, looped back into the
// default sink as the input's monitoring. What the rows write, pactl sees;
// what pactl changes, the rows follow; a server that goes away or stops
// answering is reported, never waited for. The input selector switches the
// ports of a source that offers them.

#include "engine/pulse/pulseBackend.h"
#include "engine/volumeMixer.h"
#include "native/mixerHelpers.h"
#include "portedSource.h"
#include "pulseServer.h"
#include "waveFormats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace tavisto {
namespace {

class RecordingView : public VolumeMixerView {
public:
    void rowChanged(int row) override { ++changes[row]; }
    void inputsChanged() override { ++inputChanges; }
    void mixerFailed(const std::string& text) override { failures.push_back(text); }
    int changes[mixerRowCount] = {};
    int inputChanges = 0;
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

// The rows of a mixer on a private server, with what they log and report.
class MixerOnPrivateServer : public ::testing::Test {
protected:
    test::PulseServer server;
    test::TempDir dir;
    Settings settings;
    ErrorLog log{dir.file("errorLog.txt")};
    VolumeMixer mixer{settings, log};
    RecordingView view;
};

class VolumeMixerPulse : public MixerOnPrivateServer {
protected:
    void SetUp() override
    {
        TAVISTO_REQUIRE_SERVER(server);
        ASSERT_TRUE(test::PulseServer::addSecondSink());
        ASSERT_TRUE(test::PulseServer::loadLoopback("second.monitor"));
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
};

TEST_F(VolumeMixerPulse, RowsAreTheSourceItsLoopbackOurPlaybackAndTheSink)
{
    ASSERT_EQ(mixer.inputs().size(), 1u);  // a null source has no ports to choose from
    EXPECT_EQ(mixer.inputs()[0].name, "再生中の音 (Second)");
    EXPECT_EQ(mixer.selectedInput(), 0);
    const std::string labels[] = {"再生中の音 (Second)録音ボリューム", "再生中の音 (Second)ボリューム", "WAVEボリューム",
                                  "全体ボリューム"};
    const std::string tags[] = {"再生中の音 (Second)録音", "再生中の音 (Second)", "WAVE", "全体"};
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
    ASSERT_TRUE(test::PulseServer::unloadLoopbacks());
    mixer.openPlayMixer();
    EXPECT_FALSE(mixer.row(1).visible);
    EXPECT_TRUE(mixer.row(0).enabled);
}

// The recording rows are those of the device the recording opens: by the
// server's name, or the server's own description from an older file.
TEST_F(VolumeMixerPulse, TheRecordingRowsAreTheSettingsDeviceFoundByItsServerNameOrOldDescription)
{
    PulseBackend backend;
    std::vector<AudioDevice> entries;
    AudioError err;
    ASSERT_TRUE(backend.listDeviceEntries(AudioDirection::input, entries, err)) << err.description;
    std::string oldDescription;
    for (const auto& d : entries) {
        if (d.serverName == "test.monitor") {
            oldDescription = d.serverDescription;
        }
    }
    ASSERT_NE(oldDescription, "");
    const std::pair<std::string, std::string> settingsCases[] = {{"Old description", "test.monitor"},
                                                                 {oldDescription, ""}};
    for (const auto& [name, serverName] : settingsCases) {
        settings.recDeviceName = name;
        settings.recDeviceServerName = serverName;
        mixer.openRecMixer();
        ASSERT_EQ(mixer.inputs().size(), 1u) << name;
        EXPECT_EQ(mixer.inputs()[0].name, "再生中の音 (Null Output)") << name;
        EXPECT_EQ(mixer.row(0).label, "再生中の音 (Null Output)録音ボリューム");
        EXPECT_TRUE(mixer.row(0).enabled);
    }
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

// What pactl says of this program's playback stream: its volume and mute lines.
std::string ownStream()
{
    const std::string all = test::PulseServer::pactl("list sink-inputs");
    const auto name = all.find("media.name = \"Tavisto playback\"");
    if (name == std::string::npos) {
        return "";
    }
    const auto start = all.rfind("Sink Input #", name);
    const auto mute = all.find("Mute: ", start);
    const auto volume = all.find("Volume: ", start);
    return all.substr(mute, all.find('\n', mute) - mute) + " " + all.substr(volume, all.find('\n', volume) - volume);
}

TEST_F(VolumeMixerPulse, TheWaveRowSetsThisProgramsPlaybackAlone)
{
    mixer.setLevel(2, 50);  // before any stream: a new one starts at it
    PulseBackend backend;
    AudioError err;
    auto out = backend.open(AudioDirection::output, "", test::pcmFormat(44100, 16, 2), 16384, err);
    ASSERT_TRUE(out) << err.description;
    EXPECT_TRUE(waitUntil([] { return test::PulseServer::percents(ownStream()) == std::vector<int>{50, 50}; }))
        << ownStream();
    mixer.setLevel(2, 30);
    mixer.setMute(2, true);
    EXPECT_EQ(test::PulseServer::percents(ownStream()), (std::vector<int>{30, 30})) << ownStream();
    EXPECT_EQ(ownStream().substr(0, 9), "Mute: yes");
    EXPECT_EQ(loopbackMute(), "no");  // the loopback is not this program's stream
    EXPECT_EQ(test::PulseServer::percents(sinkVolume()), (std::vector<int>{100, 100}));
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

// A source "line" (described "Line") with a microphone and a line-in port,
// monitored through a loopback into the sink.
class VolumeMixerPorts : public MixerOnPrivateServer {
protected:
    void SetUp() override
    {
        TAVISTO_REQUIRE_SERVER(server);
        ASSERT_TRUE(test::PulseServer::addSource("line", "Line"));
        ASSERT_TRUE(test::PulseServer::setDefaultSource("line"));
        ASSERT_TRUE(test::PulseServer::loadLoopback("line"));
        ports.emplace("line",
                      std::vector<test::SourcePort>{{"analog-input-mic", "Microphone"},
                                                    {"analog-input-linein", "Line In"}},
                      "analog-input-linein");
        mixer.setView(&view);
    }

    static std::vector<std::string> names(const std::vector<MixerInput>& inputs)
    {
        std::vector<std::string> out;
        for (const auto& in : inputs) {
            out.push_back(in.name);
        }
        return out;
    }
    std::string errorLog() const { return test::readFile(dir.file("errorLog.txt")); }

    std::optional<test::PortedSource> ports;
};

TEST_F(VolumeMixerPorts, TheSelectorSwitchesTheSourcesPortAndFollowsSwitchesElsewhere)
{
    mixer.ensureOpen();
    EXPECT_EQ(names(mixer.inputs()), (std::vector<std::string>{"Microphone", "Line In"}));
    EXPECT_EQ(mixer.selectedInput(), 1);
    EXPECT_EQ(mixer.row(0).label, "Line In録音ボリューム");
    EXPECT_EQ(mixer.row(1).label, "Line Inボリューム");
    EXPECT_TRUE(mixer.row(1).visible);  // the loopback carries this source, whatever its port

    mixer.selectInput(0);
    EXPECT_EQ(ports->activePort(), "analog-input-mic");
    EXPECT_EQ(mixer.selectedInput(), 0);
    EXPECT_EQ(mixer.row(0).label, "Microphone録音ボリューム");
    EXPECT_EQ(mixer.row(0).tag, "Microphone録音");
    EXPECT_EQ(mixer.row(1).tag, "Microphone");
    EXPECT_TRUE(mixer.row(0).enabled);
    EXPECT_TRUE(mixer.row(1).visible);
    mixer.setLevel(0, 40);  // the chosen port records at the source's level
    EXPECT_NE(test::PulseServer::pactl("get-source-volume line").find(" 40%"), std::string::npos);

    view.inputChanges = 0;
    ports->switchElsewhere("analog-input-linein");
    EXPECT_TRUE(waitUntil([&] {
        mixer.pollChanges();
        return mixer.selectedInput() == 1;
    }));
    EXPECT_GT(view.inputChanges, 0);
    EXPECT_EQ(errorLog().find("MUX"), std::string::npos) << errorLog();
}

TEST_F(VolumeMixerPorts, ASwitchTheServerRefusesIsLoggedAndKeepsTheSelection)
{
    mixer.ensureOpen();
    ports->refuse("analog-input-mic");
    view.inputChanges = 0;
    mixer.selectInput(0);
    EXPECT_EQ(ports->activePort(), "analog-input-linein");
    EXPECT_EQ(mixer.selectedInput(), 1);
    EXPECT_EQ(mixer.row(0).label, "Line In録音ボリューム");
    // The dialog is told, so that its list returns to the port in use.
    EXPECT_GT(view.inputChanges, 0);
    EXPECT_NE(errorLog().find("setMuxValueUniform: mixerSetControlDetailsエラー"), std::string::npos) << errorLog();
    const auto mmr = errorLog().find("mmr=");
    ASSERT_NE(mmr, std::string::npos);
    EXPECT_NE(errorLog().substr(mmr, 6), "mmr=0 ") << errorLog();  // the server's own error
    EXPECT_TRUE(view.failures.empty());  // a refusal is not a lost server
}

TEST_F(VolumeMixerPorts, SelectorHelpersOnFivePorts)
{
    ports.emplace("line", std::vector<test::SourcePort>{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}, {"e", "E"}},
                  "");
    std::int32_t handle = 0;
    char message[100] = "";
    ASSERT_EQ(mixerOpenDevice("Line", 1, &handle, message, sizeof message), 0) << message;
    TavistoMixerLine dest{};
    ASSERT_EQ(mixerGetDestinationLine(handle, &dest), 0);
    EXPECT_EQ(dest.sources, 5u);
    ASSERT_EQ(getAllControlsFromLineID(handle, dest.lineId, 100), 0);
    std::uint32_t selector = 0, type = 0, flags = 0, items = 0;
    std::int32_t lo = 0, hi = 0;
    char name[TAVISTO_MIXER_NAME_BYTES];
    getControl(0, &selector, &type, &flags, &items, name, &lo, &hi);
    ASSERT_EQ(type, static_cast<std::uint32_t>(TAVISTO_MIXER_CONTROL_MUX));
    EXPECT_EQ(items, 5u);

    // No port in use: index 0 and the message that none was set.
    std::int32_t selected = -1;
    EXPECT_EQ(getMuxValueUniform(handle, selector, 5, &selected, message, sizeof message), 0);
    EXPECT_EQ(selected, 0);
    EXPECT_STREQ(message, "getMuxValueUniformにてひとつもTRUEがありませんでした。");

    message[0] = 0;
    EXPECT_EQ(setMuxValueUniform(handle, selector, 5, 2, message, sizeof message), 0) << message;
    EXPECT_EQ(ports->activePort(), "c");
    EXPECT_EQ(getMuxValueUniform(handle, selector, 5, &selected, message, sizeof message), 0);
    EXPECT_EQ(selected, 2);
    EXPECT_STREQ(message, "");  // untouched on success

    ASSERT_EQ(getList(handle, selector, 5, message, sizeof message), 0);
    for (std::int32_t k = 0; k < 5; ++k) {
        std::uint32_t line = 0, unused = 0;
        getListItem(k, &line, &unused, name);
        EXPECT_EQ(std::string(name), std::string(1, static_cast<char>('A' + k)));
        TavistoMixerLine src{};
        EXPECT_EQ(mixerGetLineById(handle, line, &src), 0);
        EXPECT_STREQ(src.name, name);
        EXPECT_STREQ(src.device, "line");
    }
    EXPECT_NE(setMuxValueUniform(handle, selector, 5, 5, message, sizeof message), 0);  // past the last item
    EXPECT_EQ(ports->activePort(), "c");
    mixerCloseDevice(handle);
}

}  // namespace
}  // namespace tavisto
