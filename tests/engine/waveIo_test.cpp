// The wave layer over the simulated device: buffer sizes, allocation, queue
// order, draining, deferred stops, positions and device errors.

#include "engine/simulated/simulatedBackend.h"
#include "engine/waveIo.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"

#include "tape/tapeFixture.h"
#include "testWaveHost.h"
#include "waveFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace tavisto {
namespace {

class WaveIoTest : public ::testing::Test {
protected:
    // The host gets a pointer back to the wave so its callbacks can reach it. The simulated input
    // plays a tone, so recorded buffers hold known samples.
    WaveIoTest() : log(dir.file("errorLog.txt")), wave(sim, port, log, settings, host)
    {
        host.wave = &wave;
        sim.setInputSource(makeToneSource(1000, 10000));
    }

    // Format, then buffer sizes, then allocation, in the same order every test here uses. A failed
    // ASSERT inside this helper returns only from the helper, so the calling test keeps running.
    void setUp(const WaveFormat& f)
    {
        wave.setFormat(f);
        wave.setupBufferParams();
        ASSERT_TRUE(wave.allocWaveBuffers());
    }

    void collect() { host.collect(); }

    // Playing time of one buffer, used to move the simulated clock by whole or fractional buffers;
    // 65536 bytes at 176400 B/s is about 0.37 s.
    double bufferSeconds() const { return double(wave.bufferBytes) / wave.format().nAvgBytesPerSec; }

    // Splits the log on CRLF. A last line without CRLF is still taken whole, since find returns
    // npos and substr runs to the end. A trailing CRLF adds no empty line, because the loop stops
    // once at reaches the size, and an empty file gives no lines.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        const std::string text = test::readFile(log.path());
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 2;
        }
        return lines;
    }

    // Declaration order is construction order: dir comes before log, whose path it supplies, and
    // wave comes last because its constructor takes the five members before it.
    test::TempDir dir;
    SimulatedBackend sim;
    test::RecordingMessagePort port;
    ErrorLog log;
    Settings settings;
    test::TestWaveHost host;
    WaveIo wave;
};

// One sizing case: the PCM format, the wanted buffer time in seconds, and the expected buffer
// bytes and tick interval.
struct BufferCase {
    int rate, bits, channels;
    double seconds;
    std::uint32_t bytes;
    int tick;
};

class BufferParams : public WaveIoTest, public ::testing::WithParamInterface<BufferCase> {};

// Wanted bytes are rate × frame bytes × seconds, and the nearer power of two wins. 44100·4·0.7 =
// 123480 is 7592 from 131072 but 57944 from 65536, so it becomes 131072. At 0.4 s, 70560 goes down
// to 65536.
TEST_P(BufferParams, BufferIsThePowerOfTwoNearestTheWantedTime)
{
    const BufferCase c = GetParam();
    settings.waveBufferSizeInTime = c.seconds;
    wave.setFormat(test::pcmFormat(c.rate, c.bits, c.channels));
    wave.setupBufferParams();
    EXPECT_EQ(wave.bufferBytes, c.bytes);
    EXPECT_EQ(wave.tickInterval, c.tick);
    EXPECT_EQ(wave.numInBuffers, 7);  // time machine off, three playback buffers
}

// The name generator labels the instances case0, case1 and so on by parameter index.
INSTANTIATE_TEST_SUITE_P(Formats, BufferParams,
                         ::testing::Values(BufferCase{11025, 8, 1, 0.2, 2048, 1},     // 2205 bytes wanted
                                           BufferCase{48000, 16, 2, 3.0, 524288, 200},  // 576000 wanted
                                           BufferCase{44100, 16, 2, 0.4, 65536, 200},
                                           BufferCase{44100, 16, 2, 0.7, 131072, 200}),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(WaveIoTest, TooFewPlaybackBuffersAreRaisedToThreeAndTheTimeMachineAddsItsBuffers)
{
    // The raise to three is written back into the settings object itself.
    settings.numWaveOutBuffers = 1;
    wave.setFormat(test::pcmFormat(44100, 16, 2));
    wave.setupBufferParams();
    EXPECT_EQ(settings.numWaveOutBuffers, 3);
    EXPECT_EQ(wave.numInBuffers, 7);
    EXPECT_EQ(wave.maxHeldBuffers, 1);

    settings.timeMachineOn = true;  // 3 s of 176400 B/s in 65536-byte buffers: 8.07 -> 8
    // The time machine's 8 buffers join the 7 base input buffers to make 15, and maxHeldBuffers
    // grows from 1 to 9 by the same 8.
    wave.setupBufferParams();
    EXPECT_EQ(wave.timeMachineBuffers, 8);
    EXPECT_EQ(wave.maxHeldBuffers, 9);
    EXPECT_EQ(wave.numInBuffers, 15);
    ASSERT_TRUE(wave.allocWaveBuffers());
    EXPECT_EQ(wave.inBuffers.size(), 15u);
    EXPECT_EQ(wave.playBuffers.size(), 3u);
    // Output header 14 exists and carries its own index in user, so there are at least 15 output
    // headers alongside only 3 play buffers.
    EXPECT_EQ(wave.outHeaders[14]->user, 14);
}

TEST_F(WaveIoTest, FailedAllocationKeepsEarlierBlocksUntilTheNextFree)
{
    wave.setFormat(test::pcmFormat(44100, 16, 2));
    wave.setupBufferParams();
    // Only the allocation labelled waveOutHeader2 fails. The checks below fit an allocation that
    // goes index by index (input buffer, input header, output header) and halts at the first
    // failure, before any play buffer.
    wave.setAllocationFailure([](const std::string& label) { return label == "waveOutHeader2"; });
    EXPECT_FALSE(wave.allocWaveBuffers());
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "waveOutHeader2: GlobalAllocに失敗しました");
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(wave.inBuffers[i], nullptr) << i;
        EXPECT_NE(wave.inHeaders[i], nullptr) << i;
    }
    EXPECT_NE(wave.outHeaders[1], nullptr);
    EXPECT_EQ(wave.outHeaders[2], nullptr);
    EXPECT_EQ(wave.inBuffers[3], nullptr);
    EXPECT_EQ(wave.playBuffers[0], nullptr);
    // Without all its buffers no device opens.
    EXPECT_FALSE(wave.startWaveInput());
    EXPECT_FALSE(wave.inputOpen());

    // Freeing copes with a partly allocated set, and the checked slots read null afterwards.
    wave.freeWaveBuffers();  // the sanitizer build reports anything left behind
    EXPECT_EQ(wave.inBuffers[0], nullptr);
    EXPECT_EQ(wave.inHeaders[2], nullptr);
}

struct UnwrapCase {
    std::uint32_t first, second;
    double added;
};

class Unwrap : public ::testing::TestWithParam<UnwrapCase> {};

TEST_P(Unwrap, PositionGrowsByTheBytesBetweenReadings)
{
    const UnwrapCase c = GetParam();
    // −4 as uint32 is 0xFFFFFFFC, which clears the two low bits so raw readings fall on 4-byte
    // frame boundaries.
    const std::uint32_t mask = static_cast<std::uint32_t>(-4);  // block alignment 4
    std::int32_t lastRaw = 0;
    double position = 0;
    WaveIo::unwrapPosition(c.first, mask, lastRaw, position);
    // before is taken after the first reading, so the check measures only what the second reading
    // adds.
    const double before = position;
    WaveIo::unwrapPosition(c.second, mask, lastRaw, position);
    EXPECT_EQ(position - before, c.added);
}

// Deltas are taken modulo 2^32. Going from 2147483000 to 2147484296 adds 1296, although the second
// value is negative as a signed 32-bit number, and going from 4294967292 to 0 adds 4.
INSTANTIATE_TEST_SUITE_P(Wraps, Unwrap,
                         ::testing::Values(UnwrapCase{2147483000u, 2147484296u, 1296},  // past 2^31
                                           UnwrapCase{4294967292u, 0u, 4},             // past 2^32
                                           UnwrapCase{500u, 601u, 100}),               // 601 masked to 600
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(WaveIoTest, InputBuffersCompleteInQueueOrderWithTheDevicesBytes)
{
    setUp(test::pcmFormat(11025, 16, 1));
    ASSERT_TRUE(wave.startWaveInput());
    // All seven input buffers are queued at the start; the display row marks the last one latest
    // and the one before it queued.
    EXPECT_EQ(wave.inQueued(), 7);
    EXPECT_EQ(wave.bufferDisplay[WaveIo::inputRow][6], WaveIo::BufferMark::latest);
    EXPECT_EQ(wave.bufferDisplay[WaveIo::inputRow][5], WaveIo::BufferMark::queued);

    // 2.5 buffer times fill buffers 0 and 1 and part of 2. collect hands the two finished ones to
    // the host in order and requeues them, so 7 stay queued and the head moves to 2.
    sim.advance(2.5 * bufferSeconds());
    EXPECT_TRUE(wave.inHeaders[0]->isDone());
    EXPECT_TRUE(wave.inHeaders[1]->isDone());
    EXPECT_FALSE(wave.inHeaders[2]->isDone());
    collect();
    ASSERT_EQ(host.inputTaken.size(), 2u);
    EXPECT_EQ(host.inputTaken[0].index, 0);
    EXPECT_EQ(host.inputTaken[1].index, 1);
    EXPECT_EQ(host.inputTaken[1].bytes, wave.bufferBytes);
    EXPECT_EQ(wave.inQueued(), 7);  // both queued again behind the others
    EXPECT_EQ(wave.inHead(), 2);

    // The buffers hold the source's samples, one after the other.
    auto tone = makeToneSource(1000, 10000);
    std::vector<std::int16_t> expected(wave.bufferBytes);  // two buffers' worth of samples
    tone->read(expected.data(), expected.size(), 1, 11025);
    EXPECT_EQ(std::memcmp(wave.inBuffers[0], expected.data(), wave.bufferBytes), 0);
    // expected holds int16 samples, so an offset of bufferBytes/2 samples is bufferBytes bytes,
    // the start of the second buffer.
    EXPECT_EQ(std::memcmp(wave.inBuffers[1], expected.data() + wave.bufferBytes / 2, wave.bufferBytes), 0);

    double position = 0;
    ASSERT_TRUE(wave.getInputPosition(position));
    // The device position includes the half-filled third buffer, while inBytesTotal counts only
    // completed buffers.
    EXPECT_EQ(position, 2.5 * wave.bufferBytes);
    EXPECT_EQ(wave.inBytesTotal(), 2.0 * wave.bufferBytes);
}

TEST_F(WaveIoTest, StopDrainsEveryBufferInOrderKeepingThePartialCount)
{
    setUp(test::pcmFormat(11025, 16, 1));
    ASSERT_TRUE(wave.startWaveInput());
    // 1.25 buffer times leave buffer 0 full, buffer 1 a quarter full and the rest empty, and the
    // stop returns all seven in queue order with those counts.
    sim.advance(1.25 * bufferSeconds());
    wave.stopWaveInput();
    EXPECT_FALSE(wave.inputOpen());
    ASSERT_EQ(host.inputTaken.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(host.inputTaken[i].index, i);
        EXPECT_FALSE(host.inputTaken[i].deviceOpen);  // so the path neither meters nor requeues
    }
    EXPECT_EQ(host.inputTaken[0].bytes, wave.bufferBytes);
    EXPECT_EQ(host.inputTaken[1].bytes, wave.bufferBytes / 4);
    EXPECT_EQ(host.inputTaken[2].bytes, 0u);
    EXPECT_EQ(wave.inQueued(), 0);
    EXPECT_EQ(wave.bufferDisplay[WaveIo::inputRow][3], WaveIo::BufferMark::free);
    // Stopping ends with a meter0 host call and hides the recording meter.
    EXPECT_EQ(host.calls.back(), "meter0");
    EXPECT_FALSE(wave.levelMeter(recMeter).display().shown);
    EXPECT_TRUE(port.shown.empty());
}

TEST_F(WaveIoTest, StopRequestedWhileABufferIsProcessedWaitsForItThenStops)
{
    setUp(test::pcmFormat(11025, 16, 1));
    ASSERT_TRUE(wave.startWaveInput());
    bool openDuringRequest = false;
    // Runs while the host handles an input buffer. On the first buffer it asks for a stop, which
    // waits because that buffer is still being processed, so the device reads open and busy at
    // that moment.
    host.duringInput = [&] {
        if (host.inputTaken.size() == 1) {
            wave.stopWaveInput();
            openDuringRequest = wave.inputOpen() && wave.inputBusy();
        }
    };
    // Three buffer times complete buffers 0 to 2. Buffer 0 is requeued at the end, so the drain
    // that follows runs 1 to 6 and then 0, hence k % 7.
    sim.advance(3 * bufferSeconds());
    collect();
    EXPECT_TRUE(openDuringRequest);
    EXPECT_FALSE(wave.inputOpen());
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "inputStoppedLate"), 1);
    // The first buffer was requeued (the device was still open), then the stop
    // drained all seven from buffer 1 on: no completed buffer was skipped.
    ASSERT_EQ(host.inputTaken.size(), 8u);
    EXPECT_TRUE(host.inputTaken[0].deviceOpen);
    for (std::size_t k = 1; k < 8; ++k) {
        EXPECT_EQ(host.inputTaken[k].index, static_cast<int>(k % 7));
        EXPECT_FALSE(host.inputTaken[k].deviceOpen);
    }
    EXPECT_EQ(host.inputTaken[1].bytes, wave.bufferBytes);
    EXPECT_EQ(host.inputTaken[2].bytes, wave.bufferBytes);
}

TEST_F(WaveIoTest, AnHourOnTheVirtualClockRecordsEveryByteOnce)
{
    // As tavisto-tool runs it: one engine tick of the tick interval at a time,
    // no sleeping. 22050 Hz at 0.2 s ticks gives 4410 frames a tick exactly,
    // so every byte of the hour must be accounted for.
    sim.setInputSource(makeSilenceSource());
    setUp(test::pcmFormat(22050, 16, 2));
    ASSERT_TRUE(wave.startWaveInput());
    // 18000 ticks of 0.2 s make 3600 s; at 22050 Hz stereo 16-bit, that is 88200 B/s, or 317520000
    // bytes.
    for (int tick = 0; tick < 18000; ++tick) {
        sim.engineTick(0.2);
        collect();
    }
    double position = 0;
    ASSERT_TRUE(wave.getInputPosition(position));
    EXPECT_EQ(position, 3600.0 * 88200);
    // inBytesTotal and the count of taken buffers cover only whole buffers, so both follow the
    // floor of position over bufferBytes; the size_t cast below cuts down the same way.
    EXPECT_EQ(wave.inBytesTotal(), std::floor(position / wave.bufferBytes) * wave.bufferBytes);
    EXPECT_EQ(host.inputTaken.size(), static_cast<std::size_t>(position / wave.bufferBytes));
}

TEST_F(WaveIoTest, PositionsUnwrapAcrossTwoToTheThirtySecond)
{
    setUp(test::pcmFormat(44100, 16, 2));
    // The raw counter starts 100000 bytes short of 2^32, so it wraps about 0.57 s in at 176400
    // B/s, inside the 2 s of steps below.
    sim.setPositionBase(AudioDirection::input, 4294967296u - 100000u);
    ASSERT_TRUE(wave.startWaveInput());
    double position = 0;
    ASSERT_TRUE(wave.getInputPosition(position));  // first reading: from the base
    const double start = position;
    for (int i = 0; i < 20; ++i) {
        sim.advance(0.1);
        collect();
        ASSERT_TRUE(wave.getInputPosition(position));
    }
    EXPECT_EQ(position - start, 2.0 * 176400);
}

TEST_F(WaveIoTest, OutputPlaysBuffersInOrderAndCountsWhatWasHeard)
{
    setUp(test::pcmFormat(11025, 8, 1));
    ASSERT_TRUE(wave.startWaveOutput());
    // Each play buffer gets its own byte, 'a', 'b' and 'c', so the captured output shows which
    // buffers were heard.
    for (int i = 0; i < 3; ++i) {
        std::memset(wave.playBuffers[i], 'a' + i, wave.bufferBytes);
        ASSERT_TRUE(wave.sendForWaveOutput(*wave.outHeaders[i], wave.playBuffers[i], wave.bufferBytes));
    }
    // outBytesTotal counts bytes when they are sent, before any of them is played.
    EXPECT_EQ(wave.outBytesTotal(), 3.0 * wave.bufferBytes);
    EXPECT_EQ(wave.bufferDisplay[WaveIo::outputRow][2], WaveIo::BufferMark::latest);

    // After 1.5 buffer times only buffer 0 has finished, and the position counts the half of
    // buffer 1 already played.
    sim.advance(1.5 * bufferSeconds());
    collect();
    EXPECT_EQ(host.outputTaken, std::vector<int>{0});
    double position = 0;
    ASSERT_TRUE(wave.getOutputPosition(position));
    EXPECT_EQ(position, 1.5 * wave.bufferBytes);

    // Stopping returns buffers 1 and 2 unplayed. The captured output is exactly 1.5 buffers and
    // ends in buffer 1's 'b', with nothing of 'c'.
    wave.stopWaveOutput();
    EXPECT_EQ(host.outputTaken, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(wave.outputOpen());
    EXPECT_EQ(host.calls.back(), "outputStopped");
    const auto& heard = sim.capturedOutput();
    ASSERT_EQ(heard.size(), static_cast<std::size_t>(1.5 * wave.bufferBytes));
    EXPECT_EQ(heard.front(), 'a');
    EXPECT_EQ(heard.back(), 'b');
}

TEST_F(WaveIoTest, QueuedOutputGetsThePlayVolumeAndIsMeteredAsQueued)
{
    settings.usePlayVolume = true;
    settings.playVolume = -6;
    // Samples alternate −10000 and +10000 over bufferBytes/2 16-bit samples. Sending scales them
    // in place by −6 dB to ±5012, and the meter's 10024 is twice that amplitude.
    setUp(test::pcmFormat(11025, 16, 1));
    ASSERT_TRUE(wave.startWaveOutput());
    auto* samples = reinterpret_cast<std::int16_t*>(wave.playBuffers[0]);
    for (std::uint32_t i = 0; i < wave.bufferBytes / 2; ++i) {
        samples[i] = static_cast<std::int16_t>(i % 2 ? 10000 : -10000);
    }
    ASSERT_TRUE(wave.sendForWaveOutput(*wave.outHeaders[0], wave.playBuffers[0], wave.bufferBytes));
    EXPECT_EQ(samples[1], 5012);  // 10000 x 10^(-6/20), rounded
    const MeterDisplay& meter = wave.levelMeter(playMeter).display();
    EXPECT_TRUE(meter.shown);
    EXPECT_EQ(meter.bars[0].level, 2 * 5012);  // the meter saw the buffer after the volume
    EXPECT_EQ(host.calls.back(), "meter1");

    wave.stopWaveOutput();
    // Stopping output hides the playback meter.
    EXPECT_FALSE(wave.levelMeter(playMeter).display().shown);
}

TEST_F(WaveIoTest, DeviceSelectionFallsBackToDeviceZeroWithOneLogLine)
{
    sim.setDevices(AudioDirection::input, {"Mic", "Line In"}, "Line In");
    // An empty name gives the mapper when the flag is true, and the device marked standard (index
    // 1) when it is false; none of these writes to the log.
    EXPECT_EQ(wave.findWaveInDevice("Line In", true), 1);
    EXPECT_EQ(wave.findWaveInDevice("", true), WaveIo::waveMapper);
    EXPECT_EQ(wave.findWaveInDevice("", false), 1);  // the user's standard device
    EXPECT_TRUE(logLines().empty());

    // An unknown name falls back to device 0 with one log line, and names for indices out of
    // range, 2 or −1, come back empty.
    EXPECT_EQ(wave.findWaveInDevice("USB Headset", true), 0);
    EXPECT_EQ(logLines(), std::vector<std::string>{"デバイスUSB Headsetが見つかりませんでした"});

    EXPECT_EQ(wave.getWaveInDeviceName(1), "Line In");
    EXPECT_EQ(wave.getWaveInDeviceName(2), "");
    EXPECT_EQ(wave.getWaveInDeviceName(-1), "");
}

TEST_F(WaveIoTest, MissingRecordingDeviceOpensDeviceZero)
{
    sim.setDevices(AudioDirection::input, {"Mic", "Line In"}, "Mic");
    settings.recDeviceName = "Gone";
    setUp(test::pcmFormat(11025, 8, 1));
    // The missing name is only logged: recording opens device 0 and nothing is shown through the
    // port.
    ASSERT_TRUE(wave.startWaveInput());
    EXPECT_EQ(logLines(), std::vector<std::string>{"デバイスGoneが見つかりませんでした"});
    EXPECT_TRUE(port.shown.empty());
}

TEST_F(WaveIoTest, DeviceErrorsAreShownWithTheCallNameCodeAndDescription)
{
    setUp(test::pcmFormat(11025, 8, 1));
    // Only the next call of the given kind fails, with that code and text. The shown message joins
    // call name, error kind, code and description.
    sim.failNext(SimulatedBackend::Op::open, {16, "Device or resource busy"});
    EXPECT_FALSE(wave.startWaveInput());
    EXPECT_FALSE(wave.inputOpen());
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "waveInOpen waveInError 16 Device or resource busy");
    // A failed open still makes the host's finishRecordBlock call, and no other.
    EXPECT_EQ(host.calls, std::vector<std::string>{"finishRecordBlock"});

    sim.failNext(SimulatedBackend::Op::open, {16, "Device or resource busy"});
    EXPECT_FALSE(wave.startWaveOutput());
    EXPECT_EQ(port.shown.back().text, "waveOutOpen waveOutError 16 Device or resource busy");

    sim.failNext(SimulatedBackend::Op::start, {3, "Invalid argument"});
    EXPECT_FALSE(wave.startWaveInput());
    EXPECT_TRUE(wave.inputOpen());  // the caller decides; stopping releases it
    EXPECT_EQ(port.shown.back().text, "waveInStart waveInError 3 Invalid argument");
    // The stop still hands back all seven buffers queued before the start failed.
    wave.stopWaveInput();
    EXPECT_EQ(host.inputTaken.size(), 7u);

    sim.setDevices(AudioDirection::output, {"Out"}, "Out");
    // A failed device listing during lookup still yields device 0, and the listing error is the
    // first of two log lines.
    sim.failNext(SimulatedBackend::Op::listDevices, {6, "Connection refused"});
    EXPECT_EQ(wave.findWaveOutDevice("Out", false), 0);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "waveOutGetDevCaps waveOutError 6 Connection refused");
}

TEST_F(WaveIoTest, LostServerEndsRecordingWithAnErrorNotAWait)
{
    setUp(test::pcmFormat(11025, 16, 1));
    ASSERT_TRUE(wave.startWaveInput());
    sim.advance(0.5 * bufferSeconds());
    // Half a buffer time has passed, so the first returned buffer carries bufferBytes/2 bytes.
    sim.loseConnection();
    // Every queued buffer is back; requeuing the first one meets the error.
    collect();
    ASSERT_FALSE(port.shown.empty());
    EXPECT_EQ(port.shown[0].text, "waveInAddBuffer waveInError 11 Connection terminated");
    EXPECT_EQ(host.inputTaken.front().bytes, wave.bufferBytes / 2);
    double position = 0;
    // Asking a dead stream for its position fails and shows its own message.
    EXPECT_FALSE(wave.getInputPosition(position));
    EXPECT_EQ(port.shown.back().text, "waveInGetPosition waveInError 11 Connection terminated");
    const auto shown = port.shown.size();
    wave.stopWaveInput();
    EXPECT_FALSE(wave.inputOpen());
    EXPECT_EQ(wave.inQueued(), 0);
    EXPECT_EQ(port.shown.size(), shown);  // reset and close of a dead stream add nothing
}

TEST_F(WaveIoTest, BufferChangeWritesTheTapeCacheOutAndRestartsTheTimeMachine)
{
    test::TapeFixture f;
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    wave.setTape(f.tape.get());
    setUp(test::pcmFormat(44100, 16, 2));
    // The tape's buffer size follows the wave's: 65536 bytes for 44100 Hz stereo 16-bit.
    EXPECT_EQ(f.tape->bufferBytes(), 65536);
    host.recordable = true;
    settings.timeMachineOn = true;
    ASSERT_TRUE(wave.startWaveInput());
    // Recorded audio that so far lives only in the cache.
    const auto audio = test::pattern(3000, 7);
    // The 3000 bytes appended as recording stay in the tape's cache until they are written out.
    ASSERT_TRUE(f.tape->beginAppend(static_cast<std::int32_t>(wave.bufferBytes), APPEND_RECORDING));
    ASSERT_TRUE(f.tape->appendBytes(audio.data(), 3000));
    host.calls.clear();

    // Before a buffer change the host is told to stop everything, input closes and its buffers are
    // freed, and the tape cache is flushed, so the 3000 bytes reach the file.
    wave.beforeBufferParamsChange();
    EXPECT_EQ(host.calls.front(), "stopAll");
    EXPECT_FALSE(wave.inputOpen());  // stopped before its buffers went
    EXPECT_EQ(wave.inBuffers[0], nullptr);
    EXPECT_FALSE(f.tape->cache.hasCash());
    EXPECT_NE(test::readFile(f.path()).find(std::string(audio.begin(), audio.end())), std::string::npos);

    // 1.5 s at 176400 B/s wants 264600 bytes, which is 2456 from 262144 and far from 524288. The
    // tape follows that size and rebuilds its cache, and input reopens with every buffer queued.
    settings.waveBufferSizeInTime = 1.5;
    wave.afterBufferParamsChange();
    EXPECT_EQ(wave.bufferBytes, 262144u);
    EXPECT_EQ(f.tape->bufferBytes(), 262144);
    EXPECT_TRUE(f.tape->cache.hasCash());
    EXPECT_TRUE(wave.inputOpen());
    EXPECT_EQ(wave.inQueued(), wave.numInBuffers);
    EXPECT_TRUE(port.shown.empty());
    // The block is finished and the tape detached here because f is a local of this body. It is
    // destroyed before the fixture, and with it wave, goes away.
    f.tape->finishRecordBlock();
    wave.setTape(nullptr);
}

struct InputUseCase {
    WaveInputUse use;
    // use holds the host's five input needs, timeMachine the setting, and stays whether input
    // should still be open afterwards.
    bool timeMachine;
    bool stays;
};

class StopIfNecessary : public WaveIoTest, public ::testing::WithParamInterface<InputUseCase> {};

TEST_P(StopIfNecessary, WaveInStaysOpenWhileSomethingNeedsIt)
{
    const InputUseCase c = GetParam();
    setUp(test::pcmFormat(11025, 8, 1));
    ASSERT_TRUE(wave.startWaveInput());
    // Needs and setting change only after the start, so only the stop decision sees them.
    host.use = c.use;
    settings.timeMachineOn = c.timeMachine;
    wave.stopWaveInputIfNecessary();
    EXPECT_EQ(wave.inputOpen(), c.stays);
}

// Each flag alone, or the time machine alone, keeps input open. No flags closes it, and so do the
// first two flags together.
INSTANTIATE_TEST_SUITE_P(
    Uses, StopIfNecessary,
    ::testing::Values(InputUseCase{{}, false, false}, InputUseCase{{true, false, false, false, false}, false, true},
                      InputUseCase{{true, true, false, false, false}, false, false},  // stop already pending
                      InputUseCase{{}, true, true}, InputUseCase{{false, false, true, false, false}, false, true},
                      InputUseCase{{false, false, false, true, false}, false, true},
                      InputUseCase{{false, false, false, false, true}, false, true}));

}  // namespace
}  // namespace tavisto
