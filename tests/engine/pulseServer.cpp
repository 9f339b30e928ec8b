#include "pulseServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace tavisto::test {

namespace {

pid_t spawn(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

int PulseServer::run(const std::vector<std::string>& args, const std::string& log)
{
    const pid_t pid = spawn(args, log);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PulseServer::PulseServer()
{
    const std::string runtime = dir_.file("runtime");
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("HOME", dir_.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + dir_.file("native")).c_str(), 1);
    const std::string log = dir_.file("server.log");
    pid_ = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                  "--use-pid-file=no", "-L", "module-null-sink sink_name=test", "-L",
                  "module-native-protocol-unix socket=" + dir_.file("native") + " auth-anonymous=1"},
                 log);
    if (pid_ < 0) {
        error_ = "pulseaudio could not be started";
        return;
    }
    // Ready once it answers; a server that never does fails the test instead of hanging it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (run({"pactl", "info"}, log) == 0) {
            if (run({"pactl", "set-default-source", "test.monitor"}, log) != 0) {
                error_ = "pactl set-default-source failed";
            }
            return;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "pulseaudio exited: " + readFile(log);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    error_ = "pulseaudio did not answer: " + readFile(log);
}

PulseServer::~PulseServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
}

void PulseServer::kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

}  // namespace tavisto::test

namespace tavisto::test {

void PulseServer::pause()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGSTOP);
    }
}

void PulseServer::resume()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);
    }
}

}  // namespace tavisto::test

namespace tavisto::test {

std::string PulseServer::pactl(const std::string& args)
{
    std::string out;
    if (std::FILE* p = ::popen(("pactl " + args + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) {
            out.append(buffer, n);
        }
        if (::pclose(p) != 0) {
            out.clear();
        }
    }
    return out;
}

}  // namespace tavisto::test

namespace tavisto::test {

std::vector<int> PulseServer::percents(const std::string& volume)
{
    std::vector<int> out;
    for (std::size_t at = volume.find('%'); at != std::string::npos; at = volume.find('%', at + 1)) {
        std::size_t start = at;
        while (start > 0 && volume[start - 1] >= '0' && volume[start - 1] <= '9') {
            --start;
        }
        if (start < at) {
            out.push_back(std::stoi(volume.substr(start, at - start)));
        }
    }
    return out;
}

}  // namespace tavisto::test

namespace tavisto::test {

bool PulseServer::addSecondSink()
{
    if (pactl("load-module module-null-sink sink_name=second sink_properties=device.description=Second").empty()) {
        return false;  // load-module answers with the module's number
    }
    pactl("set-default-source second.monitor");
    pactl("set-default-sink test");
    return true;
}

}  // namespace tavisto::test
