#pragma once
// Runs a program written elsewhere (flac, opusinfo, ffprobe …) through the
// shell and collects its status and what it printed on stdout and stderr.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tavisto::test {

struct CommandRun {
    int status = -1;
    std::string out;  // stdout, and stderr too for runCommand
};

// The command as given: its stdout (stderr where the command sends it).
inline CommandRun readCommand(const std::string& command)
{
    CommandRun r;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) {
            r.out.append(buffer, n);
        }
        const int s = ::pclose(p);
        r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }
    return r;
}

inline CommandRun runCommand(const std::string& command)
{
    return readCommand(command + " 2>&1");
}

// Whether an executable of that name is on PATH.
inline bool programInstalled(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace tavisto::test
