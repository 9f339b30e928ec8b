#include "recorderFixture.h"

#include "engine/softwareVolume.h"
#include "tape/tapeCheck.h"
#include "ui/controls/statusTexts.h"

namespace tavisto::test {
namespace {

using RecorderTest = RecorderFixture;

// Whole buffers of sound (true) and blank (false), from the frame wave-in opened at.
std::function<bool(std::uint64_t)> buffersSounding(std::vector<bool> pattern, std::uint64_t base = 0)
{
    return [pattern, base](std::uint64_t f) {
        const std::uint64_t b = (f - base) / RecorderFixture::bufferFrames;
        return b < pattern.size() ? static_cast<bool>(pattern[b]) : false;
    };
}

// --- placing the start and the stop -----------------------------------------

struct ManualCase {
    double beforeStart;
    double beforeStop;
};

class ManualStartStop : public RecorderFixture, public ::testing::WithParamInterface<ManualCase> {};

// Wave-in already runs (level check): the start falls exactly on the device
// position of the command, inside a buffer; the stop closes wave-in, whose
// drain writes up to the stop position.
TEST_P(ManualStartStop, TheTapeHoldsExactlyTheBytesBetweenTheCommands)
{
    Recorder& r = deck->recorder;
    r.startRecStartArm(true);
    run(GetParam().beforeStart);
    EXPECT_EQ(deck->tape.getTapeLength(), 0);
    EXPECT_EQ(recStatusText(r.recordingState()), "録音レベルチェック");

    ASSERT_TRUE(r.startRecording(false, 0, false));
    EXPECT_EQ(r.recStartIn(), deck->waveIo.inPosition());
    EXPECT_NE(static_cast<int>(r.recStartIn()) % bufferBytes, 0);
    EXPECT_FALSE(r.levelCheck());
    EXPECT_EQ(recStatusText(r.recordingState()), "録音中");
    run(GetParam().beforeStop);
    r.recStopCommand(RecordStop::now);
    EXPECT_FALSE(r.recording());
    EXPECT_FALSE(deck->waveIo.inputOpen());

    const double length = r.stopIn() - r.recStartIn();
    ASSERT_GT(length, 0);
    EXPECT_EQ(tapeBytes(), source->bytes(static_cast<std::uint64_t>(r.recStartIn() / 2), static_cast<std::uint64_t>(length / 2)));
    EXPECT_EQ(songStarts(), std::vector<double>{0});
    EXPECT_EQ(recStatusText(r.recordingState()), "");
    EXPECT_TRUE(checkTapeInvariants(deck->tape).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ManualStartStop,
                         ::testing::Values(ManualCase{1.3, 1.0},  // the stop several buffers later
                                           ManualCase{1.3, 0.1}   // start and stop inside one buffer
                                           ));

struct TimeMachineCase {
    double beforeStart;
    double expectedPreroll;
};

class TimeMachine : public RecorderFixture, public ::testing::WithParamInterface<TimeMachineCase> {};

// 3 s at 16000 bytes a second is 24000 blocks, rounded up by one: 48002
// bytes, but never more than the held buffers hold.
TEST_P(TimeMachine, StartReachesBackByThePrerollAndTheStopLandsInALaterBuffer)
{
    settings.timeMachineOn = true;
    settings.timeMachineValueInSecond = 3;
    deck->waveIo.setupBufferParams();
    ASSERT_TRUE(deck->waveIo.allocWaveBuffers());
    ASSERT_TRUE(deck->waveIo.startWaveInput());
    Recorder& r = deck->recorder;
    run(GetParam().beforeStart);
    const double position = deck->waveIo.inPosition();
    ASSERT_TRUE(r.startRecording(false, 0, false));
    EXPECT_EQ(r.recStartIn(), position - GetParam().expectedPreroll);
    run(0.7);
    r.stopRecording();
    EXPECT_TRUE(r.recording());  // until the buffer holding the stop arrives
    EXPECT_EQ(recStatusText(r.recordingState()), "録音停止処理中");
    runUntilStopped();
    EXPECT_TRUE(deck->waveIo.inputOpen());

    const double length = r.stopIn() - r.recStartIn();
    EXPECT_EQ(deck->tape.getTapeLength(), length);
    EXPECT_EQ(tapeBytes(), source->bytes(static_cast<std::uint64_t>(r.recStartIn() / 2), static_cast<std::uint64_t>(length / 2)));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeMachine,
                         ::testing::Values(TimeMachineCase{10.0, 48002},  // plenty held
                                           TimeMachineCase{1.0, 8192}     // only one buffer held yet
                                           ));

// --- automatic start --------------------------------------------------------

struct ArmedCase {
    const char* name;
    std::vector<bool> pattern;
    int startBuffer;  // -1: never starts
};

class ArmedStart : public RecorderFixture, public ::testing::WithParamInterface<ArmedCase> {};

TEST_P(ArmedStart, StartsWithTheWholeBufferWhereSoundFollowsSilence)
{
    source->sounding = buffersSounding(GetParam().pattern);
    Recorder& r = deck->recorder;
    r.recStartCommand(RecordStart::armed);
    EXPECT_TRUE(r.recStartArmed());
    EXPECT_EQ(recStatusText(r.recordingState()), "録音開始待機中");
    run(0.512 * (static_cast<double>(GetParam().pattern.size()) + 1));
    if (GetParam().startBuffer < 0) {
        EXPECT_FALSE(r.recording());
        EXPECT_TRUE(r.recStartArmed());
        return;
    }
    ASSERT_TRUE(r.recording());
    EXPECT_FALSE(r.recStartArmed());
    EXPECT_EQ(r.recStartIn(), GetParam().startBuffer * bufferBytes);
    const std::string tape = tapeBytes();
    ASSERT_GE(tape.size(), static_cast<std::size_t>(bufferBytes));
    EXPECT_EQ(tape.substr(0, bufferBytes),
              source->bytes(static_cast<std::uint64_t>(GetParam().startBuffer) * bufferFrames, bufferFrames));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArmedStart,
    ::testing::Values(ArmedCase{"DuringSilence", {false, false, false, true, true}, 3},
                      ArmedCase{"DuringMusicAfterFiveBlank", {true, true, false, false, false, false, false, true, true}, 7},
                      ArmedCase{"DuringMusicFourBlankAreNoPause", {true, true, false, false, false, false, true, true}, -1}),
    [](const auto& p) { return std::string(p.param.name); });

// --- silence detection while recording -------------------------------------

TEST_F(RecorderTest, FiveBlankBuffersThenSoundSplitFourDoNot)
{
    source->sounding = buffersSounding({true, true, false, false, false, false, true, true, false, false, false,
                                        false, false, true, true, true});
    Recorder& r = deck->recorder;
    ASSERT_TRUE(r.startRecording(false, 0, false));
    run(0.512 * 16);
    r.stopRecording();
    runUntilStopped();
    EXPECT_EQ(songStarts(), (std::vector<double>{0, 13.0 * bufferBytes}));
    EXPECT_TRUE(checkTapeInvariants(deck->tape).empty());
}

TEST_F(RecorderTest, ARecordingThatBeginsInSilenceNeitherSplitsNorStopsUntilSound)
{
    settings.useBlankRecStop = true;
    settings.blankCountRecStopThreshold = 2;
    source->sounding = buffersSounding({false, false, false, false, false, false, false, false, false, true, true, true});
    Recorder& r = deck->recorder;
    ASSERT_TRUE(r.startRecording(false, 0, false));
    run(0.512 * 11);
    EXPECT_TRUE(r.recording());
    EXPECT_EQ(songStarts().size(), 1u);
    EXPECT_EQ(r.silence().blankState, SilenceDetector::sound);
}

// The automatic stop comes on the first blank buffer after silence when its
// threshold is the smaller one; an armed stop ends it at silence even
// without automatic song delimiters.
TEST_F(RecorderTest, SilenceStopsTheRecordingByThresholdOrArmedStop)
{
    Recorder& r = deck->recorder;
    source->sounding = buffersSounding({true, true});
    settings.useBlankRecStop = true;
    settings.blankCountRecStopThreshold = 2;
    ASSERT_TRUE(r.startRecording(false, 0, false));
    run(0.512 * 7 + 0.05);
    EXPECT_TRUE(r.recording());  // silence declared at buffer 6
    run(0.6);
    EXPECT_FALSE(r.recording());
    EXPECT_GE(deck->tape.getTapeLength(), 8.0 * bufferBytes);

    settings.useBlankRecStop = false;
    settings.useAutoSongDelimiter = false;
    source->sounding = buffersSounding({true, true}, source->frames);
    ASSERT_TRUE(r.startRecording(false, 0, false));
    r.recStopCommand(RecordStop::armed);
    EXPECT_EQ(recStatusText(r.recordingState()), "録音停止待機中");
    run(0.512 * 6 + 0.05);
    EXPECT_TRUE(r.recording());
    run(0.6);
    EXPECT_FALSE(r.recording());
}

// With the time machine wave-in stays open after the stop command, so more
// blank buffers ask for the automatic stop again: its follow-ups run once.
TEST_F(RecorderTest, RepeatedAutomaticStopsArmTheFollowUpsOnce)
{
    settings.timeMachineOn = true;
    settings.useBlankRecStop = true;
    settings.blankCountRecStopThreshold = 1;
    settings.recStopShutdown = true;
    deck->waveIo.setupBufferParams();
    ASSERT_TRUE(deck->waveIo.allocWaveBuffers());
    source->sounding = buffersSounding({true, true});
    Recorder& r = deck->recorder;
    ASSERT_TRUE(r.startRecording(false, 0, false));
    run(0.512 * 14);
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(view.powerOff, 1);
    EXPECT_EQ(view.stoppedByItself, 1);

    settings.recStopExport = true;
    source->sounding = buffersSounding({true, true}, source->frames);
    ASSERT_TRUE(r.startRecording(false, 0, false));
    run(0.512 * 14);
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(view.stoppedByItself, 2);
    // The window exports first and powers off after the export.
    EXPECT_TRUE(r.shouldShutdownAfterExport());
    EXPECT_EQ(view.powerOff, 1);
}

TEST_F(RecorderTest, IntervalDelimitersFollowTheClockFromTheStart)
{
    settings.useAutoSongDelimiterWithInterval = true;
    settings.autoSongDelimiterInterval = 1;
    Recorder& r = deck->recorder;
    ASSERT_TRUE(r.startRecording(false, 0, false));
    run(150, 0.2);
    r.stopRecording();
    runUntilStopped();
    const auto starts = songStarts();
    ASSERT_EQ(starts.size(), 3u);
    // Each lands on the tape end of the tick that found it due, before that
    // tick collected its buffers: a buffer boundary.
    EXPECT_NEAR(starts[1], 60 * 16000, 2 * bufferBytes);
    EXPECT_NEAR(starts[2], 120 * 16000, 2 * bufferBytes);
    EXPECT_EQ(static_cast<int>(starts[1]) % bufferBytes, 0);
}

// --- monitoring -------------------------------------------------------------

class MonitoredStart : public RecorderFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(MonitoredStart, StartsAtWhatWasHeardOrAtWhatWasCaptured)
{
    settings.useMonitorTime = GetParam();
    ASSERT_TRUE(deck->player.startMonitoring());
    run(3.05);
    double captured = 0;
    double heard = 0;
    ASSERT_TRUE(deck->waveIo.getInputPosition(captured));
    ASSERT_TRUE(deck->waveIo.getOutputPosition(heard));
    ASSERT_LT(heard + bufferBytes, captured);

    Recorder& r = deck->recorder;
    ASSERT_TRUE(r.startRecording(false, 0, false));
    run(2);
    r.stopRecording();
    runUntilStopped();
    // Every input buffer is heard in order, so monitored and input bytes count alike.
    const double start = GetParam() ? heard : captured;
    EXPECT_EQ(r.recStartMon(), start);
    const std::string tape = tapeBytes();
    ASSERT_FALSE(tape.empty());
    EXPECT_EQ(tape, source->bytes(static_cast<std::uint64_t>(start / 2), tape.size() / 2));
    EXPECT_EQ(deck->tape.getTapeLength(), r.stopMon() - r.recStartMon());
}

INSTANTIATE_TEST_SUITE_P(UseMonitorTime, MonitoredStart, ::testing::Bool());

// --- modes ------------------------------------------------------------------

TEST_F(RecorderTest, IntermittentRecordingKeepsOnlyTheSoundingStretches)
{
    source->sounding = buffersSounding({false, false, true, true, true, false, false, false, false, false, false,
                                        false, true, true, true});
    Recorder& r = deck->recorder;
    r.startIntermittentRecording();
    EXPECT_EQ(recStatusText(r.recordingState()), "間欠録音：録音開始待機中");
    EXPECT_TRUE(r.intermittentRecording());
    run(0.512 * 3 + 0.2);
    EXPECT_TRUE(r.recording());
    EXPECT_TRUE(r.recStopArmed());
    EXPECT_EQ(recStatusText(r.recordingState()), "間欠録音：録音中");
    run(0.512 * 26);
    EXPECT_FALSE(r.recording());
    EXPECT_TRUE(r.recStartArmed());
    const auto starts = songStarts();
    ASSERT_EQ(starts.size(), 2u);
    // Each song opens with its whole first sounding buffer.
    const std::string tape = tapeBytes();
    EXPECT_EQ(tape.substr(0, bufferBytes), source->bytes(2 * bufferFrames, bufferFrames));
    EXPECT_EQ(tape.substr(static_cast<std::size_t>(starts[1]), bufferBytes), source->bytes(12 * bufferFrames, bufferFrames));

    r.recStopCommand(RecordStop::now);
    EXPECT_FALSE(r.intermittentRecording());
    EXPECT_FALSE(r.recStartArmed());
    EXPECT_FALSE(deck->waveIo.inputOpen());
    EXPECT_EQ(recStatusText(r.recordingState()), "");
}

// Three buffers of sound, a pause, three more of sound. Wave-in stays open
// while the stop at the end of the first stretch is pending, so the buffer
// where sound resumes may arrive before the stop is reached: it still opens
// the second song whole, and nothing of the second stretch is lost.
struct PauseCase {
    double pauseBuffers;
    std::uint64_t offsetFrames;  // where the first stretch begins in its buffer
    std::size_t songs;           // a pause of fewer than five blank buffers is no silence
    bool monitored = false;      // the recording follows the monitored stream
};

class IntermittentPause : public RecorderFixture, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(IntermittentPause, EachSoundingStretchIsOneSongFromTheBufferWhereItBegins)
{
    const std::uint64_t b = bufferFrames;
    const std::uint64_t first = GetParam().offsetFrames;
    const std::uint64_t firstEnd = first + 3 * b;
    const auto second = static_cast<std::uint64_t>(static_cast<double>(firstEnd) + GetParam().pauseBuffers * b);
    const std::uint64_t secondEnd = second + 3 * b;
    source->sounding = [=](std::uint64_t f) { return (f >= first && f < firstEnd) || (f >= second && f < secondEnd); };
    Recorder& r = deck->recorder;
    if (GetParam().monitored) {
        ASSERT_TRUE(deck->player.startMonitoring());
    }
    r.startIntermittentRecording();
    run(0.512 * (static_cast<double>(secondEnd) / b + 9));
    EXPECT_FALSE(r.recording());
    EXPECT_TRUE(r.recStartArmed());

    const auto starts = songStarts();
    ASSERT_EQ(starts.size(), GetParam().songs);
    const std::string tape = tapeBytes();
    const std::uint64_t firstBuffer = first / b * b;
    const std::uint64_t secondBuffer = second / b * b;
    if (GetParam().songs == 1) {
        EXPECT_TRUE(tape.substr(0, 2 * (secondEnd - firstBuffer)) == source->bytes(firstBuffer, secondEnd - firstBuffer));
        return;
    }
    EXPECT_TRUE(tape.substr(0, 2 * (firstEnd - firstBuffer)) == source->bytes(firstBuffer, firstEnd - firstBuffer));
    // The first song ends no later than the buffer where sound resumed.
    EXPECT_LE(starts[1], 2.0 * static_cast<double>(secondBuffer - firstBuffer));
    EXPECT_TRUE(tape.substr(static_cast<std::size_t>(starts[1]), 2 * (secondEnd - secondBuffer)) ==
                source->bytes(secondBuffer, secondEnd - secondBuffer));
    EXPECT_TRUE(checkTapeInvariants(deck->tape).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, IntermittentPause,
                         ::testing::Values(PauseCase{4, 0, 1}, PauseCase{5, 0, 2}, PauseCase{6, 0, 2},
                                           PauseCase{7, 0, 2}, PauseCase{5, RecorderFixture::bufferFrames / 2, 1},
                                           PauseCase{6, RecorderFixture::bufferFrames / 2, 2},
                                           PauseCase{5.5, 0, 2}, PauseCase{5, 0, 2, true},
                                           PauseCase{6, RecorderFixture::bufferFrames / 2, 2, true}),
                         [](const auto& c) {
                             return "pause" + std::to_string(static_cast<int>(c.param.pauseBuffers * 10)) +
                                    "tenths_offset" + std::to_string(c.param.offsetFrames) +
                                    (c.param.monitored ? "_monitored" : "");
                         });

// The same hazard for a stop placed by silence while the time machine keeps
// wave-in open: the recording ends where sound resumes, as one song, without
// a near-empty song made of the new sound's first bytes.
struct SilenceStopCase {
    bool armedStop;
    std::size_t blankBuffers;  // the stop falls in the buffer after the last blank one
};

class SilenceStop : public RecorderFixture, public ::testing::WithParamInterface<SilenceStopCase> {};

TEST_P(SilenceStop, EndsAtTheBufferWhereSoundResumes)
{
    settings.timeMachineOn = true;
    settings.useBlankRecStop = !GetParam().armedStop;
    settings.blankCountRecStopThreshold = 6;
    deck->waveIo.setupBufferParams();
    ASSERT_TRUE(deck->waveIo.allocWaveBuffers());
    std::vector<bool> pattern(3, true);
    pattern.resize(3 + GetParam().blankBuffers, false);
    pattern.resize(pattern.size() + 3, true);
    source->sounding = buffersSounding(pattern);
    Recorder& r = deck->recorder;
    ASSERT_TRUE(r.startRecording(false, 0, false));
    if (GetParam().armedStop) {
        r.startRecStopArm();
    }
    run(0.512 * static_cast<double>(pattern.size() + 2));
    ASSERT_FALSE(r.recording());
    EXPECT_EQ(songStarts(), std::vector<double>{0});
    const std::uint64_t frames = bufferFrames * (3 + GetParam().blankBuffers);
    EXPECT_EQ(deck->tape.getTapeLength(), 2.0 * static_cast<double>(frames));
    EXPECT_TRUE(tapeBytes() == source->bytes(0, frames));
}

INSTANTIATE_TEST_SUITE_P(Cases, SilenceStop,
                         ::testing::Values(SilenceStopCase{true, 5}, SilenceStopCase{false, 7}),
                         [](const auto& c) { return c.param.armedStop ? "armedStop" : "automaticStop"; });

TEST_F(RecorderTest, TheRecordButtonWhileAStopIsArmedDisarmsItAndRecordingGoesOn)
{
    Recorder& r = deck->recorder;
    ASSERT_TRUE(r.startRecording(false, 0, false));
    r.startRecStopArm();
    run(0.5);
    r.recStartCommand(RecordStart::now);
    EXPECT_FALSE(r.recStopArmed());
    EXPECT_TRUE(r.recording());
    EXPECT_EQ(recStatusText(r.recordingState()), "録音中");
}

TEST_F(RecorderTest, PingPongNeedsASecondWindowWithATape)
{
    Recorder& r = deck->recorder;
    r.recStartCommand(RecordStart::pingPong);
    EXPECT_EQ(port.shown.back().text, "ピンポン録音をしようとしましたが再生側のウインドウが存在しません。");
    EXPECT_FALSE(r.recording());

    Deck other(program, port, view);
    r.startPingPongRecording();
    EXPECT_EQ(port.shown.back().text, "ピンポン録音をしようとしましたが、再生側のウインドウでテープファイルが開かれていません。");
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(deck->tape.numMarkers, 0);

    ASSERT_TRUE(other.tape.newTapeFile(dir.file("other.tap")));
    other.waveIo.setupBufferParams();
    ASSERT_TRUE(other.waveIo.allocWaveBuffers());
    const std::vector<char> music(64000, 1);
    ASSERT_TRUE(other.tape.beginAppend(8192, APPEND_RECORDING));
    ASSERT_TRUE(other.tape.appendBytes(music.data(), static_cast<std::int32_t>(music.size())));
    other.tape.finishRecordBlock();
    ASSERT_GE(other.markers.insertMarker(MARKER_SONG, 0, false, false, true), 0);
    r.startPingPongRecording();
    EXPECT_TRUE(r.recording());
    EXPECT_TRUE(other.player.playing());
    EXPECT_TRUE(other.player.pingPongPlaying());
    EXPECT_EQ(recStatusText(r.recordingState()), "ピンポン録音中");
    r.stopRecording();
    EXPECT_FALSE(r.pingPongRecording());
    EXPECT_FALSE(other.player.playing());  // the pair stops together
}

TEST_F(RecorderTest, AReadOnlyTapeOrAHeldBlockRefusesTheStart)
{
    Recorder& r = deck->recorder;
    deck->tape.tapeFileReadOnly = true;
    EXPECT_FALSE(r.startRecording(false, 0, false));
    EXPECT_EQ(port.shown.size(), 1u);
    EXPECT_FALSE(r.recording());
    deck->tape.tapeFileReadOnly = false;

    ASSERT_TRUE(deck->tape.beginAppend(bufferBytes, APPEND_TRANSFER));
    EXPECT_FALSE(r.startRecording(false, 0, false));
    EXPECT_EQ(port.shown.back().text, "現在は録音できません。");
    deck->tape.finishRecordBlock();
}

// A device that cannot open leaves no block held, so the next start works.
TEST_F(RecorderTest, AFailedDeviceOpenLeavesTheTapeReadyForTheNextStart)
{
    backend.failNext(SimulatedBackend::Op::start, {5, "Input/output error"});
    Recorder& r = deck->recorder;
    EXPECT_FALSE(r.startRecording(false, 0, false));
    EXPECT_EQ(port.shown.back().text, "waveInStart waveInError 5 Input/output error");
    EXPECT_EQ(deck->tape.recordingBlock, -1);
    EXPECT_FALSE(deck->waveIo.inputOpen());
    EXPECT_TRUE(r.startRecording(false, 0, false));
}

TEST_F(RecorderTest, ADeviceThatCannotTellItsPositionStopsTheRecording)
{
    Recorder& r = deck->recorder;
    ASSERT_TRUE(r.startRecording(false, 0, false));
    run(1);
    backend.failNext(SimulatedBackend::Op::getPosition, {5, "Input/output error"});
    run(0.1);
    EXPECT_FALSE(r.recording());
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown.back().text, "waveInGetPosition waveInError 5 Input/output error");
    // What was delivered up to the failure is on the tape.
    EXPECT_EQ(tapeBytes(), source->bytes(0, static_cast<std::uint64_t>(r.stopIn() / 2)));
    EXPECT_TRUE(checkTapeInvariants(deck->tape).empty());
}

// The keep-awake lock and what stopAllActivities leaves behind.
TEST_F(RecorderTest, ArmedDeckHoldsTheMachineAwakeAndStopsCleanly)
{
    struct Inhibitor : SleepInhibitor {
        int held = 0;
        bool acquire(const std::string&) override { return ++held > 0; }
        void release() override { --held; }
    } inhibitor;
    program.sleepInhibitor = &inhibitor;
    Recorder& r = deck->recorder;
    r.startRecStartArm(false);
    run(0.3);
    EXPECT_EQ(inhibitor.held, 1);

    ASSERT_TRUE(r.startRecording(false, 0, false));
    run(1);
    deck->stopAllActivities();
    EXPECT_FALSE(r.recording());
    EXPECT_FALSE(r.recStartArmed());
    EXPECT_FALSE(deck->waveIo.inputOpen());
    EXPECT_EQ(inhibitor.held, 0);
    EXPECT_TRUE(checkTapeInvariants(deck->tape).empty());
    program.sleepInhibitor = nullptr;
}

// --- the detector alone -------------------------------------------------------

TEST(SilenceDetector, TheImportSplitsExactlyWhereARecordingWouldDelimit)
{
    Settings s;
    const std::string verdicts = "SSBBBBSSBBBBBSSBBBBBBBBBBBBBBBBBBBBBBBBBSBS";
    SilenceDetector recording;
    recording.blankState = SilenceDetector::started;
    SilenceDetector import;
    import.blankState = SilenceDetector::started;
    std::vector<std::size_t> delimits;
    std::vector<std::size_t> splits;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        const bool blank = verdicts[i] == 'B';
        if (recording.updateBlankStateMachine(blank, false, true, false, s) == SilenceDetector::Action::insertDelimiter) {
            delimits.push_back(i);
        }
        if (import.updateBlankStateMachineForImport(blank, s)) {
            splits.push_back(i);
        }
    }
    EXPECT_EQ(delimits, (std::vector<std::size_t>{13, 40}));
    EXPECT_EQ(splits, delimits);
}

}  // namespace
}  // namespace tavisto::test

// --- record gain and automatic level -----------------------------------------

namespace tavisto::test {
namespace {

struct CountingMixer : MixerEvents {
    int overs = 0;
    void overLevelOccured() override { ++overs; }
};

// The input (±12000) is loud but clean; +20 dB of record gain drives it into
// clipping, which the meter must see, and the automatic level then acts on
// every second overloaded buffer.
TEST_F(RecorderTest, TheMeterSeesTheGainedInputAndOverloadsLowerTheLevel)
{
    struct Case {
        bool gain;
        bool autoLevel;
        bool over;
        bool lowered;
    };
    const Case cases[] = {
        {false, true, false, false},
        {true, false, true, false},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        CountingMixer mixer;
        program.mixerEvents = &mixer;
        settings.useRecVolume = c.gain;
        settings.recVolume = 20;
        settings.useAutoLevel = c.autoLevel;
        settings.inputOverBeep = true;
        view.beeps = 0;
        ASSERT_TRUE(deck->waveIo.startWaveInput());
        ASSERT_TRUE(deck->recorder.startRecording(false, 0, false));
        run(4 * static_cast<double>(bufferFrames) / rate);
        deck->recorder.stopRecording();
        runUntilStopped();
        deck->waveIo.stopWaveInput();
        EXPECT_EQ(view.beeps > 0, c.over) << c.gain << c.autoLevel;
        if (c.lowered) {
            // Every second over buffer, starting with the first.
            EXPECT_EQ(mixer.overs, (view.beeps + 1) / 2);
            EXPECT_GT(mixer.overs, 0);
        } else {
            EXPECT_EQ(mixer.overs, 0);
        }
        program.mixerEvents = nullptr;
    }
}

// Without the time machine a stop closes the input and records the buffers
// that come back after it: those too carry the gain, at the default buffer
// size and at the largest.
TEST_F(RecorderTest, EverySampleOfAStoppedRecordingCarriesTheRecordGain)
{
    for (const double bufferSeconds : {0.4, 3.0}) {
        SCOPED_TRACE(bufferSeconds);
        settings.waveBufferSizeInTime = bufferSeconds;
        settings.timeMachineOn = false;
        settings.useRecVolume = true;
        settings.recVolume = -6;
        deck = std::make_unique<Deck>(program, port, view);
        deck->recorder.setClock([this] { return clockDays; });
        deck->tape.format = pcmFormat(rate, 16, 1);
        ASSERT_TRUE(deck->tape.newTapeFile(dir.file("gain" + std::to_string(bufferSeconds) + ".tap")));
        deck->waveIo.setupBufferParams();
        ASSERT_TRUE(deck->waveIo.allocWaveBuffers());
        const std::uint64_t first = source->frames;
        Recorder& r = deck->recorder;
        ASSERT_TRUE(r.startRecording(false, 0, false));
        run(2.5 * deck->waveIo.bufferBytes / (2.0 * rate));
        r.recStopCommand(RecordStop::now);
        runUntilStopped();
        const std::string tape = tapeBytes();
        ASSERT_GT(tape.size(), 2 * static_cast<std::size_t>(deck->waveIo.bufferBytes));  // stopped amid a buffer
        std::string expected = source->bytes(first, tape.size() / 2);
        doVolume(deck->tape.format, expected.data(), static_cast<std::int32_t>(expected.size()), -6);
        ASSERT_EQ(tape.size(), expected.size());
        std::size_t firstWrong = 0;
        while (firstWrong < tape.size() && tape[firstWrong] == expected[firstWrong]) {
            ++firstWrong;
        }
        EXPECT_EQ(firstWrong, tape.size()) << "of " << tape.size() << " bytes";
    }
}

}  // namespace
}  // namespace tavisto::test
