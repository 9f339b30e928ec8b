/*
 * Runs a private dbus-daemon as the process's system bus, for tests that need system services. The
 * constructor starts the daemon, reads the address it prints through a pipe and exports that
 * address as DBUS_SYSTEM_BUS_ADDRESS. startTemplate launches a dbusmock template against that bus
 * and polls NameHasOwner until the service appears. All child pids are kept in start order in
 * children_, and the destructor ends them in reverse and restores the variable.
 */
#include "privateSystemBus.h"

#include <systemd/sd-bus.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavisto::test {

namespace {

// Guards against a hang only; waits end as soon as the service is there.
constexpr int waitSteps = 400;
// 400 steps × 50 ms gives up after 20 seconds.
constexpr auto waitStep = std::chrono::milliseconds(50);

// The parent gets the child's pid back (or −1 if fork fails); the child redirects stdout, sets the
// bus address and execs, and _exit(127) keeps a failed exec from running the test process's own
// exit code.
pid_t spawn(const std::vector<std::string>& args, int stdoutFd, const std::string& busAddress)
{
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    if (stdoutFd >= 0) {
        dup2(stdoutFd, STDOUT_FILENO);
    }
    if (!busAddress.empty()) {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress.c_str(), 1);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        // execvp takes char*, and the strings stay alive in args until the exec.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace

PrivateSystemBus::PrivateSystemBus()
{
    int fds[2];
    // On failure address_ stays empty, so ok() reports false.
    if (pipe(fds) != 0) {
        return;
    }
    const std::string listen = "unix:path=" + dir_.file("system_bus_socket");
    // --print-address=1 writes the address to descriptor 1, which spawn has pointed at the pipe's
    // write end.
    children_.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                               "--address=" + listen},
                              fds[1], ""));
    // Closing the parent's copy of the write end lets read see end of file if the daemon exits
    // before printing, instead of blocking.
    close(fds[1]);
    std::string line;
    char c = 0;
    // The address is the first line, read one byte at a time.
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(fds[0]);
    // The daemon stays in children_, so the destructor still stops it.
    if (line.empty()) {
        return;
    }
    address_ = line;
    if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        oldAddress_ = old;
        hadOldAddress_ = true;
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSystemBus::~PrivateSystemBus()
{
    // Services first, the bus last.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        // SIGTERM, then waitpid reaps each child so none is left running once the bus object is
        // gone.
        kill(*it, SIGTERM);
        waitpid(*it, nullptr, 0);
    }
    if (hadOldAddress_) {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", oldAddress_.c_str(), 1);
    } else {
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
}

bool PrivateSystemBus::startTemplate(const std::string& templateName, const std::string& parametersJson,
                                     const std::string& busName)
{
    // Debian's interpreter: the dbusmock module belongs to it.
    const pid_t pid = spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", templateName,
                             "--parameters", parametersJson},
                            -1, address_);
    // The pid is recorded before waiting, so a service that times out is still stopped by the
    // destructor.
    children_.push_back(pid);
    for (int i = 0; i < waitSteps; ++i) {
        if (nameHasOwner(busName)) {
            return true;
        }
        // With WNOHANG this only reaps a child that already exited; it is then dropped from
        // children_.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            children_.pop_back();
            return false;
        }
        std::this_thread::sleep_for(waitStep);
    }
    return false;
}

bool PrivateSystemBus::nameHasOwner(const std::string& busName) const
{
    sd_bus* bus = nullptr;
    // sd-bus takes the system bus address from DBUS_SYSTEM_BUS_ADDRESS, which the constructor
    // pointed at the private daemon.
    if (sd_bus_open_system(&bus) < 0) {
        return false;
    }
    sd_bus_message* reply = nullptr;
    int owned = 0;
    // If the call fails, owned stays 0 and the name counts as unowned.
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", nullptr, &reply, "s", busName.c_str()) >= 0) {
        sd_bus_message_read(reply, "b", &owned);
    }
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return owned != 0;
}

}  // namespace tavisto::test
