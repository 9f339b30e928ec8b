#pragma once
// What the benchmarks share: a port that prints, the folder they write to,
// and running the peer command they are measured against.

#include "base/messagePort.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace tavisto::bench {

// Prints every message to stderr and answers yes (OK).
class SilentPort : public MessagePort {
public:
    int myMsgBox(const std::string& text, int, const std::string&) override { return say(text); }
    int systemMsgBox(const std::string& text, int, const std::string&) override { return say(text); }

private:
    static int say(const std::string& text)
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return vbYes;
    }
};

// $TAVISTO_BENCH_DIR, default /tmp: both sides of a comparison use its disk.
inline std::string benchDir()
{
    const char* d = std::getenv("TAVISTO_BENCH_DIR");
    return d && *d ? d : "/tmp";
}

// Runs a command with its output thrown away; false when it failed.
inline bool run(std::vector<std::string> args, const std::string& out = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return err == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tavisto::bench
