// The engine's cost while recording: 48 kHz 16-bit stereo with 0.2 s buffers
// (so the 1 ms tick) for a simulated hour, music with pauses, auto song
// delimiters on. Only the tick's own CPU time is counted; the simulated
// device's work between ticks is not. Prints the CPU seconds of all ticks
// over the sound seconds.
#include "base/errorLog.h"
#include "engine/deck.h"
#include "engine/simulated/simulatedBackend.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace tavisto;

// Feeds the simulated input a tone of amplitude 9000 that falls silent near the end of every 180
// s. frame_ carries the position across calls, so the signal continues from one buffer into the
// next.
class MusicSource : public SampleSource {
public:
    void read(std::int16_t* out, std::size_t frames, int channels, int rate) override
    {
        for (std::size_t i = 0; i < frames; ++i, ++frame_) {
            const double t = static_cast<double>(frame_) / rate;
            // At 48 kHz, frame 8,448,000 is t = 176 s, and fmod gives exactly 176.0, which is not
            // above 176, so that frame is still tone. Every frame after it up to 180 s is zero.
            const bool pause = std::fmod(t, 180.0) > 176.0;
            const auto v = pause ? std::int16_t{0} : static_cast<std::int16_t>(9000 * std::sin(t * 2764.6));
            // Each channel gets the same sample.
            for (int c = 0; c < channels; ++c) {
                *out++ = v;
            }
        }
    }

private:
    std::uint64_t frame_ = 0;
};

// CPU time of the calling thread only, as a double in seconds, so time spent blocked or in other
// threads is not counted.
double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Writes each message to stderr and answers vbOK, so no dialog can hold up the run.
class QuietPort : public MessagePort {
public:
    int myMsgBox(const std::string& text, int, const std::string&) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return vbOK;
    }
    int systemMsgBox(const std::string& text, int s, const std::string& c) override { return myMsgBox(text, s, c); }
};

}  // namespace

int main(int argc, char** argv)
{
    // Simulated seconds come from the first argument, or 3600 when there is none. A non-numeric
    // argument reads as 0, which gives zero ticks.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3600;
    const char* folder = std::getenv("TAVISTO_BENCH_DIR");
    const std::string path = std::string(folder && *folder ? folder : "/tmp") + "/engine_bench_" +
                             std::to_string(::getpid()) + ".tap";
    Settings settings;
    // The run continues only if this buffer length leads the engine to a tickInterval of 1, which
    // is checked after the buffers are allocated.
    settings.waveBufferSizeInTime = 0.2;
    ErrorLog log;
    SimulatedBackend backend;
    backend.setInputSource(std::make_unique<MusicSource>());
    NewTapeSettings newTape{true, 1000, 1000};
    ProgramState program(settings, log, backend, newTape);
    QuietPort port;
    DeckView view;
    Deck deck(program, port, view);
    // 48000 frames × 4 bytes (2 channels × 2 bytes) = 192000 bytes per second.
    deck.tape.format = builtInFormat();
    deck.tape.format.nChannels = 2;
    deck.tape.format.nSamplesPerSec = 48000;
    deck.tape.format.wBitsPerSample = 16;
    deck.tape.format.nBlockAlign = 4;
    deck.tape.format.nAvgBytesPerSec = 192000;
    if (!deck.tape.newTapeFile(path)) {
        return 1;
    }
    deck.waveIo.setupBufferParams();
    if (!deck.waveIo.allocWaveBuffers() || deck.tickInterval != 1) {
        return 1;
    }
    // The tick length in seconds (0.001) is saved before tickInterval is zeroed; each loop
    // advances the backend by exactly this much.
    const double tick = deck.tickInterval / 1000.0;
    deck.tickInterval = 0;  // the device is moved outside the timed part
    if (!deck.recorder.startRecording(false, 0, false)) {
        return 1;
    }
    double cpu = 0;
    // 3600 s / 0.001 s gives 3,600,000 ticks.
    const long ticks = std::lround(seconds / tick);
    for (long i = 0; i < ticks; ++i) {
        // Moving the device happens before the timed span, so only deck.tick's own CPU time is
        // added to cpu.
        backend.advance(tick);
        const double t0 = threadSeconds();
        deck.tick();
        cpu += threadSeconds() - t0;
    }
    deck.recorder.stopRecording();
    // Keeps ticking, up to 1000 times, while the recorder still reports recording after the stop,
    // so it can finish; these ticks are not timed.
    for (int i = 0; i < 1000 && deck.recorder.recording(); ++i) {
        backend.advance(tick);
        deck.tick();
    }
    // Tape bytes divided by bytes per second gives the recorded seconds.
    const double recorded = deck.tape.getTapeLength() / deck.tape.format.nAvgBytesPerSec;
    deck.tape.closeTapeFile();
    ::unlink(path.c_str());
    std::printf("ticks %ld\nrecorded_seconds %.1f\ntick_cpu_seconds %.3f\n", ticks, recorded, cpu);
    std::printf("tick_cpu_share %.5f\n", cpu / seconds);
    // Exits with 0 only when the recorded length is within 1 s of the simulated time.
    return std::fabs(recorded - seconds) < 1 ? 0 : 1;
}
