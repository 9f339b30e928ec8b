#pragma once
// A private PulseAudio server for one test: a null sink whose monitor is the
// default source, in a temporary runtime folder, reached through PULSE_SERVER.

#include "support/tempDir.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavisto::test {

class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Empty when the server runs and answers; else what went wrong.
    const std::string& error() const { return error_; }

    // Ends the server at once, as a crash would.
    void kill();

    // Runs pactl against this server; its standard output ("" when it failed).
    static std::string pactl(const std::string& args);
    // A second null sink "second" (described "Second") whose monitor becomes
    // the default source; the default sink stays "test". False when refused.
    static bool addSecondSink();
    // The percentages of a pactl volume line, channel by channel.
    static std::vector<int> percents(const std::string& volume);

    // Stops / resumes the server process: it keeps its connections but answers nothing.
    void pause();
    void resume();

private:
    static int run(const std::vector<std::string>& args, const std::string& log);

    TempDir dir_;
    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace tavisto::test
