#pragma once
// A private sound server for one test, spoken to through the PulseAudio
// protocol: PulseAudio itself, or PipeWire with its session manager and its
// PulseAudio server (pipewire-pulse) on a session bus of its own. Either way
// a null sink "test" (described "Null Output") whose monitor is the default
// source, in a temporary runtime folder, reached through PULSE_SERVER.

#include "support/tempDir.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavisto::test {

enum class SoundServer { pulseAudio, pipeWire };

// The server this run tests against: TAVISTO_TEST_SOUND_SERVER=pipewire
// chooses PipeWire (ctest runs the server tests once for each).
SoundServer soundServerUnderTest();

class PulseServer {
public:
    explicit PulseServer(SoundServer kind = soundServerUnderTest());
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    SoundServer kind() const { return kind_; }
    // Non-empty when the server cannot run on this machine (not installed,
    // or it exits as it starts): the test skips with this reason.
    const std::string& unavailable() const { return unavailable_; }
    // Empty when the server runs and answers; else what went wrong.
    const std::string& error() const { return error_; }

    // Ends the server the clients talk to at once, as a crash would.
    void kill();

    // Runs pactl against this server; its standard output ("" when it failed).
    static std::string pactl(const std::string& args);
    // A second null sink "second" (described "Second") whose monitor becomes
    // the default source; the default sink stays "test". False when refused.
    static bool addSecondSink();
    // A plain source (not a monitor) of that name and description. False when refused.
    static bool addSource(const std::string& name, const std::string& description);
    // A loopback of the source into the sink "test", and the end of every
    // loopback; each waits until the server lists (or no longer lists) the
    // loopback's streams, which PipeWire makes a moment after it answers.
    static bool loadLoopback(const std::string& source);
    static bool unloadLoopbacks();
    // Makes a source the default and waits until the server says it is.
    static bool setDefaultSource(const std::string& name);
    // The percentages of a pactl volume line, channel by channel.
    static std::vector<int> percents(const std::string& volume);

    // Stops / resumes the server process: it keeps its connections but answers nothing.
    void pause();
    void resume();

private:
    struct Process {
        pid_t pid = -1;
        std::string name;
    };

    void startPulseAudio();
    void startPipeWire();
    // Starts a program of the server; false (unavailable_ set) when it cannot.
    bool launch(const std::vector<std::string>& args);
    // Waits until ready() holds; false with unavailable_ set when a program
    // of the server exited meanwhile, or error_ set when it never held.
    template <typename Ready>
    bool waitFor(const char* what, Ready ready);
    void cannotRun(const std::string& why);
    // What the server's programs wrote.
    std::string log() const;
    static void stop(Process& p);

    SoundServer kind_;
    TempDir dir_;
    std::vector<Process> processes_;  // in start order; the last one serves the clients
    std::string unavailable_;
    std::string error_;
};

}  // namespace tavisto::test

// In a fixture's SetUp or a test: skips when the server cannot run here,
// fails when it runs but does not answer.
#define TAVISTO_REQUIRE_SERVER(server)                   \
    do {                                                 \
        if (!(server).unavailable().empty()) {           \
            GTEST_SKIP() << (server).unavailable();      \
        }                                                \
        ASSERT_EQ((server).error(), "");                 \
    } while (0)
