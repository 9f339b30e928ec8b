// PulseBackend against a real, private PulseAudio server: what is played into
// the null sink comes back from its monitor, buffers complete in order, reset
// returns them all, a stop keeps the sound captured before it, positions run
// at the byte rate, a dead server is an error.

#include "engine/deck.h"
#include "engine/pulse/pulseBackend.h"
#include "engine/tapeSampleCodec.h"
#include "pulseServer.h"
#include "support/recordingMessagePort.h"
#include "testWaveHost.h"

#include "waveFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <thread>

namespace tavisto {
namespace {

using Clock = std::chrono::steady_clock;

// The power of two nearest `seconds` of the format, as the wave layer sizes buffers.
std::uint32_t bufferBytesFor(const WaveFormat& f, double seconds)
{
    return std::uint32_t{1} << static_cast<int>(std::nearbyint(std::log2(f.nAvgBytesPerSec * seconds)));
}

// Polls every 2 ms; the limit only keeps a broken backend from hanging the run.
bool waitUntil(const std::function<bool()>& done, double limitSeconds = 10)
{
    const auto end = Clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Buffers with their headers, and the stream they are queued on, which is
// declared last so that it closes before the memory goes.
struct Buffers {
    std::vector<std::vector<std::uint8_t>> memory;
    std::vector<std::unique_ptr<WaveHeader>> headers;
    std::unique_ptr<AudioStream> stream;

    Buffers(std::size_t count, std::uint32_t bytes)
    {
        for (std::size_t i = 0; i < count; ++i) {
            memory.emplace_back(bytes);
            headers.push_back(std::make_unique<WaveHeader>());
            headers.back()->user = static_cast<std::int32_t>(i);
            headers.back()->data = memory.back().data();
            headers.back()->bufferLength = bytes;
        }
    }
    bool allDone() const
    {
        return std::all_of(headers.begin(), headers.end(), [](const auto& h) { return h->isDone(); });
    }
    // True when no buffer is done while one queued before it is not.
    bool doneInOrder() const
    {
        bool gap = false;
        for (const auto& h : headers) {
            if (!h->isDone()) {
                gap = true;
            } else if (gap) {
                return false;
            }
        }
        return true;
    }
};

// Keeps an input stream recording: takes completed buffers in order and queues them again.
struct Capture {
    Buffers buffers;
    AudioStream& in;
    std::size_t head = 0;
    std::vector<std::uint8_t> recorded;
    bool orderKept = true;

    Capture(std::unique_ptr<AudioStream> stream, std::size_t count, std::uint32_t bytes)
        : buffers(count, bytes), in(*stream)
    {
        buffers.stream = std::move(stream);
        AudioError err;
        for (auto& h : buffers.headers) {
            EXPECT_TRUE(in.addBuffer(*h, err)) << err.description;
        }
    }
    void poll()
    {
        // From the head round the ring, done buffers come first.
        bool gap = false;
        for (std::size_t k = 0; k < buffers.headers.size(); ++k) {
            const bool done = buffers.headers[(head + k) % buffers.headers.size()]->isDone();
            orderKept = orderKept && !(done && gap);
            gap = gap || !done;
        }
        while (buffers.headers[head]->isDone()) {
            WaveHeader& h = *buffers.headers[head];
            recorded.insert(recorded.end(), h.data, h.data + h.bytesRecorded.load());
            AudioError err;
            ASSERT_TRUE(in.addBuffer(h, err)) << err.description;
            head = (head + 1) % buffers.headers.size();
        }
    }
};

std::vector<std::int16_t> channel0(const std::vector<std::int16_t>& frames, int channels)
{
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < frames.size(); i += static_cast<std::size_t>(channels)) {
        out.push_back(frames[i]);
    }
    return out;
}

// A rising sweep has one clear peak of correlation: no lag matches it but the true one.
std::vector<std::int16_t> sweep(int rate, double seconds, int channels)
{
    std::vector<std::int16_t> out;
    const int n = static_cast<int>(rate * seconds);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double hz = 300 + 2700.0 * i / n;
        phase += 2 * M_PI * hz / rate;
        for (int c = 0; c < channels; ++c) {
            out.push_back(static_cast<std::int16_t>(12000 * std::sin(phase)));
        }
    }
    return out;
}

class PulseBackendTest : public ::testing::Test {
protected:
    void SetUp() override { TAVISTO_REQUIRE_SERVER(server); }

    test::PulseServer server;
    PulseBackend backend;
};

TEST_F(PulseBackendTest, ListsTheServersDevicesByDescription)
{
    std::vector<std::string> names;
    AudioError err;
    ASSERT_TRUE(backend.listDevices(AudioDirection::output, names, err)) << err.description;
    EXPECT_EQ(names, std::vector<std::string>{"Null Output"});
    // The sink's monitor reads as the sound the computer plays, whatever the
    // server calls it ("Monitor of ...", translated on PipeWire).
    ASSERT_TRUE(backend.listDevices(AudioDirection::input, names, err));
    EXPECT_EQ(names, std::vector<std::string>{"再生中の音 (Null Output)"});
    EXPECT_EQ(backend.preferredDevice(AudioDirection::input), "再生中の音 (Null Output)");
    EXPECT_EQ(backend.preferredDevice(AudioDirection::output), "Null Output");
    std::vector<AudioDevice> entries;
    ASSERT_TRUE(backend.listDeviceEntries(AudioDirection::input, entries, err));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "再生中の音 (Null Output)");
    EXPECT_EQ(entries[0].serverName, "test.monitor");
    EXPECT_NE(entries[0].serverDescription.find("Null Output"), std::string::npos) << entries[0].serverDescription;
    ASSERT_TRUE(backend.listDeviceEntries(AudioDirection::output, entries, err));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].serverName, "test");
    EXPECT_EQ(entries[0].serverDescription, "Null Output");

    // By the name shown and by the server's name.
    EXPECT_TRUE(backend.open(AudioDirection::input, "再生中の音 (Null Output)", test::pcmFormat(44100, 16, 2), 16384, err))
        << err.description;
    EXPECT_TRUE(backend.open(AudioDirection::input, "test.monitor", test::pcmFormat(44100, 16, 2), 16384, err))
        << err.description;
    EXPECT_TRUE(backend.open(AudioDirection::output, "Null Output", test::pcmFormat(44100, 16, 2), 16384, err));
    EXPECT_FALSE(backend.open(AudioDirection::output, "Speakers", test::pcmFormat(44100, 16, 2), 16384, err));
    EXPECT_EQ(err.code, 5);  // PA_ERR_NOENTITY
    EXPECT_NE(err.description, "");
}

class PulseRoundTrip : public PulseBackendTest, public ::testing::WithParamInterface<WaveFormat> {
protected:
    // Plays a sweep into the null sink while recording its monitor; `best` is
    // the correlation of what came back with what was sent.
    void roundTrip(const WaveFormat& f, double& best);
};

void PulseRoundTrip::roundTrip(const WaveFormat& f, double& best)
{
    const std::uint32_t bytes = bufferBytesFor(f, 0.1);
    AudioError err;
    auto in = backend.open(AudioDirection::input, "", f, bytes, err);
    ASSERT_TRUE(in) << err.description;

    // 0.2 s of silence, a 0.3 s sweep, 0.3 s of silence, in the tape's format.
    std::vector<std::int16_t> pcmOut(static_cast<std::size_t>(0.2 * f.nSamplesPerSec) * f.nChannels, 0);
    const auto s = sweep(f.nSamplesPerSec, 0.3, f.nChannels);
    pcmOut.insert(pcmOut.end(), s.begin(), s.end());
    pcmOut.resize(pcmOut.size() + static_cast<std::size_t>(0.3 * f.nSamplesPerSec) * f.nChannels + 8192 * f.nChannels);
    TapeSampleCodec enc;
    ASSERT_TRUE(enc.open(f, ImaAdpcmCodec::Mode::encode, err));
    std::vector<std::uint8_t> tape;
    ASSERT_TRUE(enc.encode(pcmOut.data(), pcmOut.size() / f.nChannels, tape));
    tape.resize(tape.size() / bytes * bytes);
    Buffers play(tape.size() / bytes, bytes);
    for (std::size_t i = 0; i < play.memory.size(); ++i) {
        std::memcpy(play.memory[i].data(), tape.data() + i * bytes, bytes);
    }
    play.stream = backend.open(AudioDirection::output, "", f, bytes, err);
    ASSERT_TRUE(play.stream) << err.description;

    Capture rec(std::move(in), 8, bytes);
    ASSERT_TRUE(rec.in.start(err)) << err.description;
    for (auto& h : play.headers) {
        ASSERT_TRUE(play.stream->addBuffer(*h, err)) << err.description;
    }
    bool inOrder = true;
    ASSERT_TRUE(waitUntil([&] {
        rec.poll();
        inOrder = inOrder && play.doneInOrder();
        return play.allDone();
    }));
    const auto tail = Clock::now() + std::chrono::milliseconds(300);
    waitUntil([&] {
        rec.poll();
        return Clock::now() > tail;
    });
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(rec.orderKept);

    // What was sent, as heard after its own encoding, against what came back.
    TapeSampleCodec dec;
    ASSERT_TRUE(dec.open(f, ImaAdpcmCodec::Mode::decode, err));
    std::vector<std::int16_t> sent;
    std::vector<std::int16_t> got;
    ASSERT_TRUE(dec.decode(tape.data(), tape.size(), sent));
    TapeSampleCodec dec2;
    ASSERT_TRUE(dec2.open(f, ImaAdpcmCodec::Mode::decode, err));
    ASSERT_TRUE(dec2.decode(rec.recorded.data(), rec.recorded.size(), got));
    const auto ref0 = channel0(sent, f.nChannels);
    const auto got0 = channel0(got, f.nChannels);
    const std::size_t start = static_cast<std::size_t>(0.2 * f.nSamplesPerSec);
    const std::size_t len = static_cast<std::size_t>(0.3 * f.nSamplesPerSec);
    ASSERT_GT(got0.size(), len);
    best = 0;
    std::size_t bestLag = 0;
    for (std::size_t lag = 0; lag + len <= got0.size(); ++lag) {
        // Coarse first: only lags where the recording is not silent are worth the full sum.
        if (std::abs(got0[lag]) < 200 && std::abs(got0[lag + len / 2]) < 200) {
            continue;
        }
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = 0; i < len; i += 1) {
            const double x = ref0[start + i];
            const double y = got0[lag + i];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        const double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    std::cout << "correlation " << best << " at lag " << bestLag << " frames\n";
}

TEST_P(PulseRoundTrip, ToneWrittenToTheSinkArrivesAtItsMonitor)
{
    // The null sink and its monitor pass samples through unchanged at the
    // server's rate; resampling (22050 Hz) and ADPCM re-encoding on the way in
    // leave well above 0.95 of a clean sweep. A server starved of the processor
    // overruns the monitor's record buffer and drops samples, so an overloaded
    // machine gets another try; a fault in the path fails every try.
    double best = 0;
    for (int attempt = 0; attempt < 3 && best <= 0.95; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(roundTrip(GetParam(), best));
    }
    EXPECT_GT(best, 0.95);
}

INSTANTIATE_TEST_SUITE_P(Formats, PulseRoundTrip,
                         ::testing::Values(test::pcmFormat(44100, 16, 2), test::pcmFormat(22050, 8, 1), test::imaAdpcmFormat(44100, 2, 512, 505),
                                           test::imaAdpcmFormat(44100, 1, 2048, 4089)),
                         [](const ::testing::TestParamInfo<WaveFormat>& param) {
                             const WaveFormat& f = param.param;
                             return std::string(f.wFormatTag == WAVE_FORMAT_PCM ? "Pcm" : "ImaAdpcm") +
                                    std::to_string(f.nSamplesPerSec) + "Hz" + std::to_string(f.nChannels) + "ch" +
                                    std::to_string(f.nBlockAlign) + "align";
                         });

TEST_F(PulseBackendTest, ResetReturnsEveryQueuedBufferAtOnce)
{
    const WaveFormat f = test::pcmFormat(44100, 16, 2);
    const std::uint32_t bytes = 16384;  // about 93 ms
    AudioError err;
    Buffers play(6, bytes);
    play.stream = backend.open(AudioDirection::output, "", f, bytes, err);
    ASSERT_TRUE(play.stream) << err.description;
    auto& out = play.stream;
    for (auto& h : play.headers) {
        ASSERT_TRUE(out->addBuffer(*h, err));
    }
    bool inOrder = true;
    ASSERT_TRUE(waitUntil([&] {
        inOrder = inOrder && play.doneInOrder();
        return play.headers[1]->isDone();
    }));
    EXPECT_TRUE(inOrder);
    EXPECT_FALSE(play.headers[5]->isDone());
    ASSERT_TRUE(out->reset(err)) << err.description;
    EXPECT_TRUE(play.allDone());

    Buffers rec(4, bytes);
    rec.stream = backend.open(AudioDirection::input, "", f, bytes, err);
    ASSERT_TRUE(rec.stream) << err.description;
    auto& in = rec.stream;
    for (auto& h : rec.headers) {
        ASSERT_TRUE(in->addBuffer(*h, err));
    }
    ASSERT_TRUE(in->start(err));
    inOrder = true;
    ASSERT_TRUE(waitUntil([&] {
        inOrder = inOrder && rec.doneInOrder();
        return rec.headers[0]->isDone();
    }));
    ASSERT_TRUE(in->reset(err)) << err.description;
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(rec.allDone());
    EXPECT_EQ(rec.headers[0]->bytesRecorded.load(), bytes);
    EXPECT_EQ(rec.headers[1]->bytesRecorded.load() % 4, 0u);
    EXPECT_EQ(rec.headers[3]->bytesRecorded.load(), 0u);
}

// A slow ramp over the whole sample range, about six seconds at 44.1 kHz:
// a sample's value tells which frame of the ramp it is, through any
// resampling on the way.
constexpr int rampFramesPerStep = 4;

double rampFrameOf(std::int16_t sample)
{
    return (sample + 32768.0) * rampFramesPerStep;
}

// Plays the ramp into the null sink as 16-bit PCM in the format's rate and
// channels, from an output stream of its own.
struct RampPlayback {
    enum : std::uint32_t { bufferBytes = 16384 };
    Buffers play;

    explicit RampPlayback(const WaveFormat& pcm)
        : play(65536u * rampFramesPerStep * static_cast<std::uint32_t>(pcm.nBlockAlign) / bufferBytes, bufferBytes)
    {
        std::vector<std::int16_t> sound;
        for (int v = -32768; v <= 32767; ++v) {
            sound.insert(sound.end(), static_cast<std::size_t>(rampFramesPerStep * pcm.nChannels),
                         static_cast<std::int16_t>(v));
        }
        for (std::size_t i = 0; i < play.memory.size(); ++i) {
            std::memcpy(play.memory[i].data(), reinterpret_cast<const std::uint8_t*>(sound.data()) + i * bufferBytes,
                        bufferBytes);
        }
    }
    ::testing::AssertionResult start(AudioBackend& backend, const WaveFormat& pcm)
    {
        AudioError err;
        play.stream = backend.open(AudioDirection::output, "", pcm, bufferBytes, err);
        if (!play.stream) {
            return ::testing::AssertionFailure() << err.description;
        }
        for (auto& h : play.headers) {
            if (!play.stream->addBuffer(*h, err)) {
                return ::testing::AssertionFailure() << err.description;
            }
        }
        return ::testing::AssertionSuccess();
    }
    bool heardAtLeast(double seconds, const WaveFormat& pcm)
    {
        std::uint32_t heard = 0;
        AudioError err;
        return play.stream->getPosition(heard, err) && heard >= seconds * pcm.nAvgBytesPerSec;
    }
};

// A second recording of the source in 16-bit PCM, handed over every few
// milliseconds: what it has received by a moment, the source had certainly
// captured by then.
struct Witness {
    std::unique_ptr<Capture> capture;
    int channels;

    Witness(AudioBackend& backend, const WaveFormat& pcm) : channels(pcm.nChannels)
    {
        AudioError err;
        auto stream = backend.open(AudioDirection::input, "", pcm, 1024, err);
        EXPECT_TRUE(stream) << err.description;
        if (stream) {
            capture = std::make_unique<Capture>(std::move(stream), 256, 1024);
            EXPECT_TRUE(capture->in.start(err)) << err.description;
        }
    }
    void poll()
    {
        if (capture) {
            capture->poll();
        }
    }
    // Channel 0 of what has arrived.
    std::vector<std::int16_t> received()
    {
        poll();
        if (!capture) {
            return {};
        }
        const auto* w = reinterpret_cast<const std::int16_t*>(capture->recorded.data());
        return channel0(std::vector<std::int16_t>(w, w + capture->recorded.size() / 2), channels);
    }
};

// The milliseconds from the last sound kept to the last sound the witness
// received: above 0, sound captured before the stop was lost.
double millisecondsLost(const std::vector<std::int16_t>& captured, const std::vector<std::int16_t>& kept, int rate)
{
    EXPECT_FALSE(captured.empty());
    EXPECT_FALSE(kept.empty());
    if (captured.empty() || kept.empty()) {
        return 0;
    }
    return (rampFrameOf(captured.back()) - rampFrameOf(kept.back())) * 1000.0 / rate;
}

class PulseStop : public PulseBackendTest, public ::testing::WithParamInterface<WaveFormat> {};

// A stop keeps everything captured before it. The sound the source captured
// and has not yet handed over reaches the buffers before they come back, and
// the input position read at the stop, where the engine cuts the recording,
// lies within what came back. What was captured by the stop is what a second
// recording of the same source, handed over in fragments of a few
// milliseconds, has received by then: a lower bound the first must reach.
// Recordings of the same sound stop one after the other, each at its own
// point of the fragment the server was gathering.
TEST_P(PulseStop, StopKeepsTheSoundCapturedBeforeIt)
{
    const WaveFormat f = GetParam();
    const WaveFormat pcm = test::pcmFormat(f.nSamplesPerSec, 16, f.nChannels);
    AudioError err;
    // The engine's buffers at its standard size, about 0.4 s.
    const std::uint32_t recordBytes = bufferBytesFor(f, 0.4);
    std::vector<std::unique_ptr<Capture>> takes;
    // Stops 0.57 s apart fall at different points of any fragment length a
    // server may use (a tenth of a second and below).
    const double stopSeconds[] = {1.5, 2.07, 2.64, 3.21, 3.78};
    for (std::size_t k = 0; k < std::size(stopSeconds); ++k) {
        auto in = backend.open(AudioDirection::input, "", f, recordBytes, err);
        ASSERT_TRUE(in) << err.description;
        takes.push_back(std::make_unique<Capture>(std::move(in), 8, recordBytes));
        ASSERT_TRUE(takes.back()->in.start(err)) << err.description;
    }
    Witness witness(backend, pcm);
    RampPlayback ramp(pcm);
    ASSERT_TRUE(ramp.start(backend, pcm));
    for (std::size_t k = 0; k < takes.size(); ++k) {
        SCOPED_TRACE("the stop at " + std::to_string(stopSeconds[k]) + " s");
        Capture& rec = *takes[k];
        ASSERT_TRUE(waitUntil([&] {
            for (auto& t : takes) {
                t->poll();
            }
            witness.poll();
            return ramp.heardAtLeast(stopSeconds[k], pcm);
        }));
        const auto captured = witness.received();
        // As the engine places a stop.
        rec.in.measurePosition();
        std::uint32_t cut = 0;
        ASSERT_TRUE(rec.in.getPosition(cut, err));
        ASSERT_TRUE(rec.in.reset(err)) << err.description;
        EXPECT_TRUE(rec.buffers.allDone());
        rec.poll();

        EXPECT_GE(rec.recorded.size(), cut) << "the position read at the stop lies beyond what came back";
        TapeSampleCodec dec;
        ASSERT_TRUE(dec.open(f, ImaAdpcmCodec::Mode::decode, err));
        std::vector<std::int16_t> got;
        ASSERT_TRUE(dec.decode(rec.recorded.data(), std::min<std::size_t>(cut, rec.recorded.size()), got));
        const double lostMs = millisecondsLost(captured, channel0(got, f.nChannels), f.nSamplesPerSec);
        std::cout << "the recording ends " << lostMs << " ms before the sound captured by the stop\n";
        // A ramp step and the ADPCM's rounding are well below a millisecond;
        // a fragment left behind is tens of them.
        EXPECT_LT(lostMs, 1.0);
        EXPECT_GT(lostMs, -250.0) << "the cut lies far past the stop";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PulseStop,
                         ::testing::Values(test::pcmFormat(44100, 16, 2), test::imaAdpcmFormat(44100, 2, 512, 505)),
                         [](const ::testing::TestParamInfo<WaveFormat>& param) {
                             return std::string(param.param.wFormatTag == WAVE_FORMAT_PCM ? "Pcm" : "ImaAdpcm");
                         });

// The whole path of a stop: the recorder places it, the wave layer stops the
// device and hands over the buffers, and the tape ends no earlier than the
// sound captured before the stop.
TEST_F(PulseBackendTest, TheTapeKeepsTheSoundUpToTheStop)
{
    test::TempDir dir;
    test::RecordingMessagePort port;
    Settings settings;
    ErrorLog log{dir.file("errorLog.txt")};
    NewTapeSettings newTape;
    ProgramState program{settings, log, backend, newTape};
    DeckView view;
    Deck deck(program, port, view);
    const WaveFormat f = test::pcmFormat(44100, 16, 2);
    deck.tape.format = f;
    ASSERT_TRUE(deck.tape.newTapeFile(dir.file("t.tap")));
    deck.waveIo.setupBufferParams();
    ASSERT_TRUE(deck.waveIo.allocWaveBuffers());
    Witness witness(backend, f);
    ASSERT_TRUE(deck.recorder.startRecording(false, 0, false));
    RampPlayback ramp(f);
    ASSERT_TRUE(ramp.start(backend, f));
    ASSERT_TRUE(waitUntil([&] {
        deck.tick();
        witness.poll();
        return ramp.heardAtLeast(2.07, f);
    }));
    const auto captured = witness.received();
    deck.recorder.recStopCommand(RecordStop::now);
    ASSERT_TRUE(waitUntil([&] {
        deck.tick();
        return !deck.recorder.recording();
    }));
    EXPECT_TRUE(port.shown.empty());

    const auto length = static_cast<std::int32_t>(deck.tape.getTapeLength());
    ASSERT_GT(length, 0);
    std::vector<std::int16_t> tape(static_cast<std::size_t>(length) / 2);
    TapeLocation at = deck.tape.tapePosToBlock(0);
    ASSERT_EQ(deck.tape.readFromFile(at, tape.data(), length), length);
    const double lostMs = millisecondsLost(captured, channel0(tape, f.nChannels), f.nSamplesPerSec);
    std::cout << "the tape ends " << lostMs << " ms before the sound captured by the stop\n";
    EXPECT_LT(lostMs, 1.0);
    EXPECT_GT(lostMs, -250.0) << "the tape runs on far past the stop";
}

// The null sink's monitor delivers exactly what the sink consumes, on the
// server's own clock; under load that clock runs slower than the wall clock,
// so the positions are measured against the bytes delivered, not against time.
TEST_F(PulseBackendTest, PositionsAdvanceAtTheByteRate)
{
    const WaveFormat f = test::pcmFormat(44100, 16, 2);
    const std::uint32_t bytes = 16384;
    AudioError err;
    // Small capture buffers, so the delivered count moves in small steps.
    auto in = backend.open(AudioDirection::input, "", f, 4096, err);
    ASSERT_TRUE(in) << err.description;
    Capture rec(std::move(in), 96, 4096);
    ASSERT_TRUE(rec.in.start(err));
    Buffers play(60, bytes);  // 5.6 s
    play.stream = backend.open(AudioDirection::output, "", f, bytes, err);
    ASSERT_TRUE(play.stream) << err.description;
    for (auto& h : play.headers) {
        ASSERT_TRUE(play.stream->addBuffer(*h, err));
    }
    struct Reading {
        std::uint32_t out = 0;
        std::uint32_t in = 0;
        double delivered = 0;
    };
    Reading first;
    Reading last;
    const std::uint32_t from = 44100;               // past the start-up
    const std::uint32_t to = from + 4 * 176400;     // four seconds of sound later
    ASSERT_TRUE(waitUntil([&] {
        rec.poll();
        Reading r;
        r.delivered = static_cast<double>(rec.recorded.size());
        if (!play.stream->getPosition(r.out, err) || !rec.in.getPosition(r.in, err)) {
            ADD_FAILURE() << err.description;
            return true;
        }
        if (first.out == 0 && r.out >= from) {
            first = r;
        }
        last = r;
        return first.out != 0 && r.out >= to;
    }, 30));
    const double delivered = last.delivered - first.delivered;
    ASSERT_GT(delivered, 0);
    const double outRatio = (last.out - first.out) / delivered;
    const double inRatio = (last.in - first.in) / delivered;
    std::cout << "per byte delivered: output " << outRatio << ", input " << inRatio << "\n";
    // Over four seconds the readings' own granularity (both interpolated,
    // against a delivery in fragments) is at most about 2.5%: 4% is well
    // outside it, and far from any other unit (frames, samples).
    EXPECT_NEAR(outRatio, 1.0, 0.04);
    EXPECT_NEAR(inRatio, 1.0, 0.04);
}

// The server hands recorded sound over a fragment (up to 200 ms) at a
// time, but the recording position the window shows every 200 ms moves on
// with the capture in between. (A plain source: an idle null sink renders
// for its monitor in chunks of a second or two.)
TEST_F(PulseBackendTest, InputPositionMovesBetweenFragments)
{
    ASSERT_TRUE(test::PulseServer::addSource("plain", "Plain"));
    const WaveFormat f = test::pcmFormat(44100, 16, 2);
    const std::uint32_t bytes = bufferBytesFor(f, 0.4);
    AudioError err;
    auto in = backend.open(AudioDirection::input, "plain", f, bytes, err);
    ASSERT_TRUE(in) << err.description;
    Capture rec(std::move(in), 8, bytes);
    ASSERT_TRUE(rec.in.start(err));
    // Past the start-up, then one second of sound.
    std::uint32_t from = 0;
    std::uint32_t position = 0;
    std::set<std::uint32_t> seen;
    ASSERT_TRUE(waitUntil([&] {
        rec.poll();
        if (!rec.in.getPosition(position, err)) {
            ADD_FAILURE() << err.description;
            return true;
        }
        if (from == 0 && position >= static_cast<std::uint32_t>(f.nAvgBytesPerSec / 2)) {
            from = position;
        }
        if (from != 0) {
            seen.insert(position);
        }
        return from != 0 && position >= from + static_cast<std::uint32_t>(f.nAvgBytesPerSec);
    }));
    std::cout << seen.size() << " positions in one second of sound\n";
    // Fragments alone give five or six (twenty at 50 ms); every reading
    // between them moves on.
    EXPECT_GE(seen.size(), 40u);
}

TEST_F(PulseBackendTest, OutputPositionTracksTheSoundHeard)
{
    // A click after 2 s of silence: the moment the output position reaches
    // it and the moment the input position does (which counts the monitor's
    // capture, not its fragments' arrival) differ by the server's capture
    // delay plus however far the output position runs ahead of the sound.
    const WaveFormat f = test::pcmFormat(44100, 16, 2);
    const std::uint32_t bytes = 16384;
    const std::uint32_t clickAt = 88200 * 4;  // bytes: after 2 s of silence
    AudioError err;
    auto stream = backend.open(AudioDirection::input, "", f, bytes, err);
    ASSERT_TRUE(stream) << err.description;
    Capture rec(std::move(stream), 8, bytes);
    AudioStream* in = &rec.in;
    ASSERT_TRUE(in->start(err));
    ASSERT_TRUE(waitUntil([&] {
        rec.poll();
        return rec.recorded.size() > 2 * bytes;  // the monitor is running
    }));
    const std::size_t recordedBefore = rec.recorded.size();

    Buffers play(40, bytes);
    play.stream = backend.open(AudioDirection::output, "", f, bytes, err);
    ASSERT_TRUE(play.stream) << err.description;
    AudioStream* out = play.stream.get();
    for (std::size_t k = clickAt; k < clickAt + 4 * 441; k += 2) {  // 10 ms of full-scale square
        const auto v = static_cast<std::int16_t>((k / 200) % 2 ? 20000 : -20000);
        std::memcpy(&play.memory[k / bytes][k % bytes], &v, 2);
    }
    for (auto& h : play.headers) {
        ASSERT_TRUE(out->addBuffer(*h, err));
    }
    // Wall clock of each position reading.
    std::vector<std::pair<Clock::time_point, std::uint32_t>> outReadings;
    std::vector<std::pair<Clock::time_point, std::uint32_t>> inReadings;
    ASSERT_TRUE(waitUntil([&] {
        rec.poll();
        std::uint32_t p = 0;
        const auto now = Clock::now();
        if (out->getPosition(p, err)) {
            outReadings.emplace_back(now, p);
        }
        if (in->getPosition(p, err)) {
            inReadings.emplace_back(now, p);
        }
        return play.allDone();
    }));
    // Where the click landed in the recording, as an input position.
    std::size_t found = 0;
    for (std::size_t k = recordedBefore; k + 1 < rec.recorded.size(); k += 4) {
        std::int16_t v;
        std::memcpy(&v, &rec.recorded[k], 2);
        if (std::abs(v) > 10000) {
            found = k;
            break;
        }
    }
    ASSERT_NE(found, 0u);
    // Every byte recorded since open is in rec.recorded, so a byte's index
    // there is its input position.
    const auto inAt = [&](std::uint32_t pos) {
        for (const auto& r : inReadings) {
            if (r.second >= pos) {
                return r.first;
            }
        }
        return inReadings.back().first;
    };
    const auto outAt = [&](std::uint32_t pos) {
        for (const auto& r : outReadings) {
            if (r.second >= pos) {
                return r.first;
            }
        }
        return outReadings.back().first;
    };
    const double lagMs =
        std::chrono::duration<double, std::milli>(inAt(static_cast<std::uint32_t>(found + 4)) - outAt(clickAt)).count();
    std::cout << "click reached by the output position " << lagMs
              << " ms before the input position (capture delay included)\n";
    RecordProperty("outputLeadMs", std::to_string(lagMs));
    // A null sink hands each block to its monitor as it renders it, up to one
    // sink block (tens of ms) before the position, which counts the sink's
    // latency as a sound card would, says it is heard: a small negative
    // figure is that block. Far outside either bound the position would be
    // counting written or never-played audio.
    EXPECT_GT(lagMs, -60.0);
    EXPECT_LT(lagMs, 250.0);
}

TEST_F(PulseBackendTest, LostServerReturnsTheBuffersAndReportsAnError)
{
    const WaveFormat f = test::pcmFormat(44100, 16, 2);
    const std::uint32_t bytes = 16384;
    AudioError err;
    Buffers rec(4, bytes);
    Buffers play(20, bytes);
    rec.stream = backend.open(AudioDirection::input, "", f, bytes, err);
    ASSERT_TRUE(rec.stream) << err.description;
    play.stream = backend.open(AudioDirection::output, "", f, bytes, err);
    ASSERT_TRUE(play.stream) << err.description;
    auto& in = rec.stream;
    auto& out = play.stream;
    for (auto& h : rec.headers) {
        ASSERT_TRUE(in->addBuffer(*h, err));
    }
    ASSERT_TRUE(in->start(err));
    for (auto& h : play.headers) {
        ASSERT_TRUE(out->addBuffer(*h, err));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server.kill();

    ASSERT_TRUE(waitUntil([&] { return rec.allDone() && play.allDone(); }));
    std::uint32_t position = 0;
    EXPECT_FALSE(out->getPosition(position, err));
    EXPECT_NE(err.description, "");
    EXPECT_FALSE(in->addBuffer(*rec.headers[0], err));
    EXPECT_NE(err.code, 0);
    EXPECT_TRUE(in->reset(err));
    EXPECT_TRUE(out->close(err));
    EXPECT_FALSE(backend.open(AudioDirection::output, "", f, bytes, err));
    std::cout << "after the server died: " << err.code << " " << err.description << "\n";
}

TEST_F(PulseBackendTest, ServerThatStopsAnsweringGivesATimeoutNotAHang)
{
    std::vector<std::string> names;
    AudioError err;
    ASSERT_TRUE(backend.listDevices(AudioDirection::output, names, err)) << err.description;
    // A recording stopped meanwhile waits for its last sound only so long,
    // then gives every buffer back.
    const WaveFormat f = test::pcmFormat(44100, 16, 2);
    Buffers rec(4, 16384);
    rec.stream = backend.open(AudioDirection::input, "", f, 16384, err);
    ASSERT_TRUE(rec.stream) << err.description;
    for (auto& h : rec.headers) {
        ASSERT_TRUE(rec.stream->addBuffer(*h, err));
    }
    ASSERT_TRUE(rec.stream->start(err));
    ASSERT_TRUE(waitUntil([&] { return rec.headers[0]->isDone(); }));
    server.pause();
    EXPECT_FALSE(backend.open(AudioDirection::output, "", test::pcmFormat(44100, 16, 2), 16384, err));
    EXPECT_EQ(err.code, 8);  // PA_ERR_TIMEOUT
    EXPECT_FALSE(backend.listDevices(AudioDirection::input, names, err));
    rec.stream->measurePosition();
    EXPECT_FALSE(rec.stream->reset(err));
    EXPECT_EQ(err.code, 8);  // PA_ERR_TIMEOUT
    EXPECT_TRUE(rec.allDone());
    server.resume();
}

// One window's wave layer over the backend, with its buffers for 44100 Hz
// 16-bit stereo, and what it logs and shows.
struct WaveLayer {
    test::TempDir dir;
    test::RecordingMessagePort port;
    ErrorLog log{dir.file("errorLog.txt")};
    Settings settings;
    test::TestWaveHost host;
    WaveIo wave;

    WaveLayer(AudioBackend& backend, const Settings& s) : settings(s), wave(backend, port, log, settings, host)
    {
        host.wave = &wave;
        wave.setFormat(test::pcmFormat(44100, 16, 2));
        wave.setupBufferParams();
        EXPECT_TRUE(wave.allocWaveBuffers());
    }
};

TEST_F(PulseBackendTest, WaveLayerRecordsAndPlaysThroughTheServer)
{
    Settings s;
    s.waveBufferSizeInTime = 0.2;
    WaveLayer layer(backend, s);
    WaveIo& wave = layer.wave;
    test::TestWaveHost& host = layer.host;
    ASSERT_TRUE(wave.startWaveInput());
    ASSERT_TRUE(wave.startWaveOutput());
    for (int i = 0; i < 3; ++i) {
        auto* samples = reinterpret_cast<std::int16_t*>(wave.playBuffers[i]);
        for (std::uint32_t k = 0; k < wave.bufferBytes / 2; ++k) {
            samples[k] = static_cast<std::int16_t>(8000 * std::sin(k * 0.05));
        }
        ASSERT_TRUE(wave.sendForWaveOutput(*wave.outHeaders[i], wave.playBuffers[i], wave.bufferBytes));
    }
    // The engine tick, every 2 ms, until all three have been heard and the
    // input has gone round its ring once.
    ASSERT_TRUE(waitUntil([&] {
        host.collect();
        return host.outputTaken.size() == 3 && host.inputTaken.size() >= 8;
    }));
    EXPECT_EQ(host.outputTaken, (std::vector<int>{0, 1, 2}));
    for (std::size_t k = 0; k < host.inputTaken.size(); ++k) {
        EXPECT_EQ(host.inputTaken[k].index, static_cast<int>(k % 7));
        EXPECT_EQ(host.inputTaken[k].bytes, wave.bufferBytes);
    }
    double position = 0;
    ASSERT_TRUE(wave.getOutputPosition(position));
    EXPECT_EQ(position, wave.outBytesTotal());  // all of it heard, nothing more
    ASSERT_TRUE(wave.getInputPosition(position));
    EXPECT_GE(position, wave.inBytesTotal());  // recorded, partly into a buffer not yet back
    EXPECT_LT(position, wave.inBytesTotal() + 7.0 * wave.bufferBytes);

    wave.stopWaveOutput();
    wave.stopWaveInput();
    EXPECT_FALSE(wave.inputOpen());
    EXPECT_EQ(wave.inQueued(), 0);
    EXPECT_TRUE(layer.port.shown.empty());
}

// The wave layer opens the device a setting keeps by the server's name, and
// brings the setting up to date: the name shown now, and the server's name
// for a file that held only a description.
TEST_F(PulseBackendTest, TheWaveLayerOpensTheDeviceTheSettingKeepsAndUpdatesIt)
{
    ASSERT_TRUE(test::PulseServer::addSecondSink());  // the default source is now second.monitor
    std::vector<AudioDevice> entries;
    AudioError err;
    ASSERT_TRUE(backend.listDeviceEntries(AudioDirection::input, entries, err)) << err.description;
    const auto firstMonitor = std::find_if(entries.begin(), entries.end(),
                                           [](const AudioDevice& d) { return d.serverName == "test.monitor"; });
    ASSERT_NE(firstMonitor, entries.end());
    struct Case {
        std::string name;
        std::string serverName;
        std::string recordsFrom;  // the source the stream records, by the server's name
        std::string nameAfter;
        std::string serverNameAfter;
    };
    const Case cases[] = {
        {"Old description", "test.monitor", "test.monitor", "再生中の音 (Null Output)", "test.monitor"},
        {firstMonitor->serverDescription, "", "test.monitor", "再生中の音 (Null Output)", "test.monitor"},
        {"再生中の音 (Null Output)", "", "test.monitor", "再生中の音 (Null Output)", "test.monitor"},
        {"", "", "second.monitor", "", ""},  // the standard device
    };
    for (const Case& c : cases) {
        Settings s;
        s.recDeviceName = c.name;
        s.recDeviceServerName = c.serverName;
        WaveLayer layer(backend, s);
        const Settings& settings = layer.settings;
        ASSERT_TRUE(layer.wave.startWaveInput()) << c.name;
        const std::string outputs = test::PulseServer::pactl("list source-outputs");
        const std::string sources = test::PulseServer::pactl("list short sources");
        // "Source: N" of our stream against the index of the source wanted.
        const auto line = sources.find("\t" + c.recordsFrom + "\t");
        ASSERT_NE(line, std::string::npos) << sources;
        const std::string index = sources.substr(sources.rfind('\n', line) + 1, line - sources.rfind('\n', line) - 1);
        EXPECT_NE(outputs.find("Source: " + index + "\n"), std::string::npos) << c.name << "\n" << outputs;
        EXPECT_EQ(settings.recDeviceName, c.nameAfter);
        EXPECT_EQ(settings.recDeviceServerName, c.serverNameAfter);
        layer.wave.stopWaveInput();
        EXPECT_TRUE(layer.port.shown.empty());
    }
}

}  // namespace
}  // namespace tavisto
