#pragma once
// Radio stream servers on the loopback for one test: Debian's icecast2 with a
// private configuration, fed by ffmpeg as its source client, and a plain HTTP
// server (python3 -m http.server) for files and HLS playlists. Each runs as a
// child process the test ends itself.

#include "support/commandRun.h"
#include "support/tempDir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tavisto::test {

// A program started in the background with its output in a file.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    bool start(const std::vector<std::string>& argv, const std::string& logFile)
    {
        stop();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            const int nul = ::open("/dev/null", O_RDONLY);
            if (nul >= 0) {
                ::dup2(nul, 0);
            }
            std::vector<char*> args;
            for (const auto& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        return pid_ > 0;
    }

    bool running()
    {
        return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
    }

    // SIGKILL: as a crash or a pulled cable would end it.
    void kill() { end(SIGKILL); }
    void stop() { end(SIGTERM); }

private:
    void end(int signal)
    {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, signal);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) != 0) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
};

// A TCP port of the loopback that nothing listens on now.
inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
        port = ntohs(a.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

// The status line of GET path on the loopback port ("" when nothing answers).
inline std::string httpStatus(int port, const std::string& path, const std::string& authorization = "")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return {};
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string line;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
        if (!authorization.empty()) {
            request += "Authorization: Basic " + authorization + "\r\n";
        }
        request += "\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char c = 0;
            while (line.size() < 200 && ::recv(fd, &c, 1, 0) == 1 && c != '\n') {
                line += c;
            }
        }
    }
    ::close(fd);
    return line;
}

// Something listens on the loopback port.
inline bool acceptsConnections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}

// Waits (generously: a loaded machine is slow to start servers) until done
// holds; false when it never does.
inline bool settleUntil(const std::function<bool()>& done, double seconds = 30)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// GET path answers 200.
inline bool waitForHttp200(int port, const std::string& path, double seconds = 30)
{
    return settleUntil([&] { return httpStatus(port, path).find(" 200") != std::string::npos; }, seconds);
}

inline std::string randomPassword()
{
    std::random_device rd;
    std::string p;
    for (int i = 0; i < 16; ++i) {
        p += "abcdefghijklmnopqrstuvwxyz0123456789"[rd() % 36];
    }
    return p;
}

inline std::string base64(const std::string& in)
{
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned v = 0;
    int bits = -6;
    for (const unsigned char c : in) {
        v = (v << 8) + c;
        bits += 8;
        while (bits >= 0) {
            out += t[(v >> bits) & 0x3f];
            bits -= 6;
        }
    }
    if (bits > -6) {
        out += t[((v << 8) >> (bits + 8)) & 0x3f];
    }
    while (out.size() % 4) {
        out += '=';
    }
    return out;
}

// The test signal as ffmpeg's lavfi source: a sine of hz at half full scale
// for `on` seconds, then `off` seconds of silence, over and over.
inline std::string toneWithPauses(int hz, double on, double off)
{
    const std::string period = std::to_string(on + off);
    return "aevalsrc='if(lt(mod(t\\," + period + ")\\," + std::to_string(on) + ")\\,0.5*sin(2*PI*" +
           std::to_string(hz) + "*t)\\,0)':s=44100:c=stereo";
}

class IcecastServer {
public:
    explicit IcecastServer(const TempDir& dir) : dir_(dir) {}

    // Non-empty when icecast2 or ffmpeg is not installed: the test skips.
    static std::string unavailable()
    {
        for (const char* p : {"icecast2", "ffmpeg"}) {
            if (!programInstalled(p)) {
                return std::string(p) + " is not installed";
            }
        }
        return {};
    }

    int port() const { return port_; }
    std::string url(const std::string& mount) const { return "http://127.0.0.1:" + std::to_string(port_) + mount; }

    // Starts the server on a free loopback port (the same port again after
    // kill); false when it does not answer.
    bool start()
    {
        if (port_ < 0) {
            port_ = freeLoopbackPort();
        }
        const std::string base = dir_.file("icecast");
        ::mkdir(base.c_str(), 0777);
        ::chmod(dir_.path().c_str(), 0711);
        // Run as root, icecast2 gives root up for its own user, who must
        // still write the logs here.
        ::chmod(base.c_str(), 0777);
        std::ofstream xml(base + "/icecast.xml");
        xml << "<icecast><limits><clients>20</clients><sources>4</sources><burst-on-connect>1</burst-on-connect>"
               "<source-timeout>10</source-timeout></limits>"
               "<authentication><source-password>"
            << sourcePassword_ << "</source-password><admin-user>admin</admin-user><admin-password>"
            << adminPassword_
            << "</admin-password></authentication><hostname>127.0.0.1</hostname>"
               "<listen-socket><port>"
            << port_
            << "</port><bind-address>127.0.0.1</bind-address></listen-socket><fileserve>0</fileserve>"
               "<paths><basedir>"
            << base << "</basedir><logdir>" << base
            << "</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>"
               "</paths><logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel>"
               "</logging><security><chroot>0</chroot>";
        if (::getuid() == 0) {
            xml << "<changeowner><user>icecast2</user><group>icecast</group></changeowner>";
        }
        xml << "</security></icecast>\n";
        xml.close();
        if (!server_.start({"icecast2", "-c", base + "/icecast.xml"}, base + "/server.txt")) {
            return false;
        }
        // The admin page answers 401 without a password: the server is up.
        return settleUntil([&] { return !httpStatus(port_, "/admin/").empty(); });
    }

    // Feeds the mount with the signal at real time, encoded by codec
    // ("libmp3lame" into "mp3", or "libopus" into "ogg"); waits until
    // listeners can have it.
    bool startSource(const std::string& mount, const std::string& lavfi, const std::string& codec,
                     const std::string& container, const std::string& contentType)
    {
        const std::string target =
            "icecast://source:" + sourcePassword_ + "@127.0.0.1:" + std::to_string(port_) + mount;
        if (!source_.start({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", lavfi, "-c:a",
                            codec, "-b:a", "128k", "-content_type", contentType, "-f", container, target},
                           dir_.file("icecast/source.txt"))) {
            return false;
        }
        return waitForHttp200(port_, mount);
    }

    // The title listeners get in the stream's ICY metadata from now on.
    bool setTitle(const std::string& mount, const std::string& title)
    {
        std::string song;
        for (const char c : title) {
            song += c == ' ' ? std::string("%20") : std::string(1, c);
        }
        return httpStatus(port_, "/admin/metadata?mount=" + mount + "&mode=updinfo&song=" + song,
                          base64("admin:" + adminPassword_))
                   .find(" 200") != std::string::npos;
    }

    void killServer() { server_.kill(); }
    void stopSource() { source_.stop(); }

private:
    const TempDir& dir_;
    int port_ = -1;
    std::string sourcePassword_ = randomPassword();
    std::string adminPassword_ = randomPassword();
    ChildProcess server_;
    ChildProcess source_;
};

// Files of dir over HTTP on a free loopback port.
class FileServer {
public:
    bool start(const std::string& dir)
    {
        port_ = freeLoopbackPort();
        if (!server_.start({"/usr/bin/python3", "-m", "http.server", std::to_string(port_), "--bind", "127.0.0.1",
                            "--directory", dir},
                           dir + "/../http.txt")) {
            return false;
        }
        return waitForHttp200(port_, "/");
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int port_ = -1;
    ChildProcess server_;
};

}  // namespace tavisto::test
