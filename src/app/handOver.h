#pragma once
// A second start hands its command line to the running instance over a local
// socket private to the user. The running instance's address (the socket's
// path) is kept in "General"/"HWND"; it answers every connection with the
// recognition text, so a stale or foreign address is recognised and ignored.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tavisto {

// 25 ASCII characters: the answer that marks a live hand-over point of ours.
extern const char* const kRecognitionText;

// The user's private folder for the hand-over socket and the start-up lock:
// $XDG_RUNTIME_DIR/tavisto, else /tmp/tavisto-<uid>; created with mode 0700
// and checked to be a real folder of this user with no access for others.
// "" when no such folder can be had (the program then runs alone).
std::string handOverFolder();

// Second-start side: connects to serverName, checks that it is a socket in
// our private folder served by a process of this user that answers with the
// recognition text, then calls writeArg, sends the command line with the
// folder it was started in and waits for the receipt. True only when the
// running instance confirmed it took the command line; every failure (stale,
// foreign, dead, silent, declined) gives false within about timeoutMs.
bool handOverCommandLine(const std::string& folder, const std::string& serverName, const std::string& commandLine,
                         const std::string& startDir, const std::function<void()>& writeArg, int timeoutMs);

// Holds start-up for one process at a time, so a second start made while the
// first is still starting waits for its hand-over point instead of becoming a
// second first instance. Never waits longer than timeoutMs.
class StartupLock {
public:
    StartupLock(const std::string& folder, int timeoutMs);
    ~StartupLock();
    StartupLock(const StartupLock&) = delete;
    StartupLock& operator=(const StartupLock&) = delete;
    bool held() const { return lock_ != nullptr; }
    void release();

private:
    std::unique_ptr<QLockFile> lock_;
};

// Running-instance side: the hand-over point. Command lines arrive on the
// event loop after their receipt went out, one call of the receiver each.
class HandOverServer : public QObject {
    Q_OBJECT
public:
    using Receiver = std::function<void(const std::string& commandLine, const std::string& startDir)>;
    // Asked before the receipt goes out, so the second start learns whether
    // anything will act on its line; a declined line never reaches the receiver.
    using Acceptor = std::function<bool(const std::string& commandLine)>;

    explicit HandOverServer(Receiver receiver, QObject* parent = nullptr);
    ~HandOverServer() override;

    // Listens in folder under a name of this process; false when it cannot.
    bool listen(const std::string& folder);

    // The address to store in "HWND"; "" while not listening.
    std::string serverName() const;

    // Without one every line is taken.
    void setAcceptor(Acceptor acceptor) { acceptor_ = std::move(acceptor); }

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    Receiver receiver_;
    Acceptor acceptor_;
    QLocalServer* server_ = nullptr;
};

}  // namespace tavisto
