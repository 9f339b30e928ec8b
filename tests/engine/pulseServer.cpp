/*
 * Starts a private sound server for one test inside a temporary folder and talks to it through
 * pactl. The constructor points HOME, XDG_RUNTIME_DIR and the PULSE_* variables at that folder. It
 * then spawns the server's programs with their output appended to server.log, and polls until
 * pactl answers and the null sink's monitor is the default source. Spawned processes are kept in
 * start order: the destructor stops them in reverse, while kill, pause and resume act only on the
 * last one. Each failure goes to unavailable_ (the test skips) or error_ (the test fails). The
 * static pactl helpers reach whichever server PULSE_SERVER currently names.
 */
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
#include <fstream>
#include <sstream>
#include <thread>

// Passed to posix_spawnp so every child inherits the variables the constructor and start functions
// set with setenv.
extern char** environ;

namespace tavisto::test {

namespace {

// Set by each constructor and read by the static addSource, which has no instance to ask for its
// kind.
SoundServer current = SoundServer::pulseAudio;

// Builds a null-terminated argv that points into args' own strings, so args must stay alive until
// posix_spawnp returns. Standard output is opened on log in append mode (created 0600) and
// standard error is duplicated onto it, so both streams of every program land in one file.
// posix_spawnp searches PATH; the result is -1 when spawning fails.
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

// Returns the child's exit code, or -1 when it could not be spawned, could not be waited for, or
// did not exit normally (for example, killed by a signal).
int run(const std::vector<std::string>& args, const std::string& log)
{
    const pid_t pid = spawn(args, log);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Searches PATH as a shell would, falling back to "/usr/bin:/bin" when PATH is unset. It only
// checks that an executable file exists.
bool installed(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// The value of one "Name: value" line of pactl info.
std::string infoLine(const std::string& name)
{
    const std::string info = PulseServer::pactl("info");
    const auto at = info.find(name + ": ");
    // The length runs from just past "Name: " to the next newline. For "Default Sink: test\n"
    // found at 0: start 0+12+2 = 14, length 18-0-12-2 = 4, giving "test". With no newline the
    // length is huge and substr stops at the end.
    return at == std::string::npos ? "" : info.substr(at + name.size() + 2, info.find('\n', at) - at - name.size() - 2);
}

// Polls the server's state; the limit only keeps a broken server from hanging the run.
template <typename Done>
bool waitForServer(Done done)
{
    // 500 attempts of 20 ms give about 10 s.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

SoundServer soundServerUnderTest()
{
    const char* chosen = std::getenv("TAVISTO_TEST_SOUND_SERVER");
    // Unset or any other value means PulseAudio.
    return chosen && std::string(chosen) == "pipewire" ? SoundServer::pipeWire : SoundServer::pulseAudio;
}

PulseServer::PulseServer(SoundServer kind) : kind_(kind)
{
    // Set before starting, because startup already calls the static helpers.
    current = kind;
    // The runtime folder is made 0700 before anything starts. HOME and XDG_RUNTIME_DIR are
    // redirected so the spawned programs keep their state under the temporary folder.
    const std::string runtime = dir_.file("runtime");
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("HOME", dir_.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (kind == SoundServer::pulseAudio) {
        startPulseAudio();
    } else {
        startPipeWire();
    }
}

// The socket given to module-native-protocol-unix is the one PULSE_SERVER names, so pactl reaches
// this server. -n skips the default script, and --daemonize=no keeps the spawned pid as the
// server, so waitpid and the signals reach it. --exit-idle-time=-1 keeps the server up with no
// clients, and auth-anonymous=1 lets clients connect without a cookie.
void PulseServer::startPulseAudio()
{
    ::setenv("PULSE_RUNTIME_PATH", dir_.file("runtime").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + dir_.file("native")).c_str(), 1);
    if (!launch({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                 "--use-pid-file=no", "-L", "module-null-sink sink_name=test", "-L",
                 "module-native-protocol-unix socket=" + dir_.file("native") + " auth-anonymous=1"})) {
        return;
    }
    // The default source is only set once pactl info succeeds; when waiting fails, waitFor has
    // already recorded why.
    if (waitFor("pulseaudio to answer", [] { return run({"pactl", "info"}, "/dev/null") == 0; }) &&
        !setDefaultSource("test.monitor")) {
        error_ = "pactl set-default-source failed";
    }
}

// Launch order matters: the session bus, then its socket; pipewire, then pipewire-0; then
// wireplumber and pipewire-pulse, and finally a pactl answer. Each later program needs what the
// earlier one provides.
void PulseServer::startPipeWire()
{
    const std::string runtime = dir_.file("runtime");
    ::setenv("PIPEWIRE_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", (runtime + "/pulse").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + runtime + "/pulse/native").c_str(), 1);
    // The session manager keeps its choices here, and reads what is below:
    // no hardware (a developer's own sound card stays with the desktop).
    ::setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", dir_.file("state").c_str(), 1);
    // Parents come before children, since mkdir creates only one level.
    for (const char* sub : {"config", "config/wireplumber", "config/wireplumber/main.lua.d",
                            "config/wireplumber/bluetooth.lua.d", "state"}) {
        ::mkdir(dir_.file(sub).c_str(), 0700);
    }
    writeText(dir_.file("config/wireplumber/main.lua.d/51-no-hardware.lua"),
              "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n");
    writeText(dir_.file("config/wireplumber/bluetooth.lua.d/51-no-hardware.lua"), "bluez_monitor.enabled = false\n");
    const std::string bus = dir_.file("bus");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);

    // All four programs are checked before any is launched, so a missing one leaves nothing
    // running and marks the test as skipped.
    for (const char* program : {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse"}) {
        if (!installed(program)) {
            unavailable_ = std::string(program) + " is not installed";
            return;
        }
    }
    // Short-circuits at the first failure; launch and waitFor have already set unavailable_ or
    // error_.
    if (!launch({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus}) ||
        !waitFor("the session bus", [&] { return exists(bus); }) || !launch({"pipewire"}) ||
        !waitFor("pipewire's socket", [&] { return exists(runtime + "/pipewire-0"); }) ||
        !launch({"wireplumber"}) || !launch({"pipewire-pulse"}) ||
        !waitFor("pipewire-pulse to answer", [] { return run({"pactl", "info"}, "/dev/null") == 0; })) {
        return;
    }
    // pipewire-pulse keeps a placeholder sink (auto_null) until a real one
    // exists, and the session manager settles the defaults on its own time:
    // ready once the server lists only the null sink and names it default.
    // pipewire-pulse takes a value with a space only quoted twice, past the shell.
    if (pactl(R"(load-module module-null-sink sink_name=test "sink_properties='device.description=\"Null Output\"'")")
            .empty()) {
        error_ = "pipewire-pulse refused module-null-sink";
        return;
    }
    // When this wait times out, waitFor has already set error_ and setup ends here.
    if (waitFor("the null sink alone", [] { return pactl("list short sinks").find("auto_null") == std::string::npos; })) {
        pactl("set-default-sink test");
        if (!waitFor("the default sink", [] { return infoLine("Default Sink") == "test"; })) {
            return;
        }
        if (!setDefaultSource("test.monitor")) {
            error_ = "the monitor did not become the default source: " + log();
        }
    }
}

// Only a spawned pid is recorded; the program name is kept for later messages.
bool PulseServer::launch(const std::vector<std::string>& args)
{
    const pid_t pid = spawn(args, dir_.file("server.log"));
    if (pid < 0) {
        cannotRun(args[0] + " could not be started");
        return false;
    }
    processes_.push_back({pid, args[0]});
    return true;
}

// Each attempt checks ready() first, then reaps any program that exited, without blocking. An
// exited one gets pid -1 so stop will not signal a reaped pid. A timeout sets only error_, never
// unavailable_.
template <typename Ready>
bool PulseServer::waitFor(const char* what, Ready ready)
{
    // A server that never gets there fails the test instead of hanging it.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (ready()) {
            return true;
        }
        for (auto& p : processes_) {
            int status = 0;
            if (p.pid > 0 && waitpid(p.pid, &status, WNOHANG) == p.pid) {
                p.pid = -1;
                cannotRun(p.name + " exited while waiting for " + what + ": " + log());
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = std::string("no ") + what + " after 10 s: " + log();
    return false;
}

// Only a PipeWire failure can turn into a skip; for PulseAudio the same reason fails the test.
void PulseServer::cannotRun(const std::string& why)
{
    // PulseAudio is what every test machine has; PipeWire may be missing
    // or unable to start in a container.
    (kind_ == SoundServer::pipeWire ? unavailable_ : error_) = why;
}

std::string PulseServer::log() const
{
    return readFile(dir_.file("server.log"));
}

// SIGCONT comes first because a process paused with SIGSTOP would not act on SIGTERM. After up to
// 500 × 10 ms = 5 s it gets SIGKILL and a blocking wait.
void PulseServer::stop(Process& p)
{
    if (p.pid <= 0) {
        return;
    }
    ::kill(p.pid, SIGCONT);
    ::kill(p.pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(p.pid, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Once the loop has reaped the child, waitpid no longer returns 0, so SIGKILL is skipped.
    if (waitpid(p.pid, &status, WNOHANG) == 0) {
        ::kill(p.pid, SIGKILL);
        waitpid(p.pid, &status, 0);
    }
    p.pid = -1;
}

// The members, dir_ among them, are destroyed only after this body, so the programs are stopped
// while their folder still exists.
PulseServer::~PulseServer()
{
    // Clients first, the bus last.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        stop(*it);
    }
}

// Reaps the process at once and marks it -1, so the destructor does not signal it again.
void PulseServer::kill()
{
    if (!processes_.empty() && processes_.back().pid > 0) {
        ::kill(processes_.back().pid, SIGKILL);
        int status = 0;
        waitpid(processes_.back().pid, &status, 0);
        processes_.back().pid = -1;
    }
}

// A paused process is still stopped correctly by the destructor, because stop sends SIGCONT first.
void PulseServer::pause()
{
    if (!processes_.empty() && processes_.back().pid > 0) {
        ::kill(processes_.back().pid, SIGSTOP);
    }
}

void PulseServer::resume()
{
    if (!processes_.empty() && processes_.back().pid > 0) {
        ::kill(processes_.back().pid, SIGCONT);
    }
}

// popen runs the command through the shell, so args are parsed by sh once; callers quote for that.
// Standard error is discarded, and a non-zero exit clears the output, so "" means failure (or a
// command that printed nothing).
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

// For each '%', walks back over the digits before it. "front-left: 32768 /  50% / -18.06 dB,
// front-right: 32768 /  50%" gives {50, 50}. A '%' with no digit just before it is skipped.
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

bool PulseServer::setDefaultSource(const std::string& name)
{
    // PipeWire's session manager applies a chosen default a moment after pactl returns.
    pactl("set-default-source " + name);
    // Polls for about 10 s.
    return waitForServer([&] { return infoLine("Default Source") == name; });
}

bool PulseServer::loadLoopback(const std::string& source)
{
    // load-module prints the new module's number, and the trailing newline is trimmed before
    // matching.
    std::string module = pactl("load-module module-loopback source=" + source + " sink=test");
    if (module.empty()) {
        return false;
    }
    module.erase(module.find_last_not_of('\n') + 1);
    // Both streams must list this module as owner. The "\n" after the number keeps module 1 from
    // matching module 12.
    return waitForServer([&] {
        return pactl("list sink-inputs").find("Owner Module: " + module + "\n") != std::string::npos &&
               pactl("list source-outputs").find("Owner Module: " + module + "\n") != std::string::npos;
    });
}

bool PulseServer::unloadLoopbacks()
{
    // Unloading by name removes every loopback module. The wait then lasts until no sink input is
    // left at all, of any origin.
    pactl("unload-module module-loopback");
    return waitForServer([] { return pactl("list short sink-inputs").empty(); });
}

bool PulseServer::addSecondSink()
{
    // load-module answers with the module's number
    if (pactl("load-module module-null-sink sink_name=second sink_properties=device.description=Second").empty()) {
        return false;
    }
    // Sets "test" as the default sink again so the new sink does not leave a different default.
    pactl("set-default-sink test");
    return setDefaultSource("second.monitor");
}

// The module is chosen by the kind of the most recently constructed server, held in current.
bool PulseServer::addSource(const std::string& name, const std::string& description)
{
    // pipewire-pulse has no module-null-source; a remapped monitor is a
    // source of its own as well.
    const std::string args =
        current == SoundServer::pulseAudio
            ? "load-module module-null-source source_name=" + name + " description=" + description
            : "load-module module-remap-source source_name=" + name +
                  " master=test.monitor source_properties=device.description=" + description;
    return !pactl(args).empty();
}

}  // namespace tavisto::test
