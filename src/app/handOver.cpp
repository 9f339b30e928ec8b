#include "app/handOver.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavisto {

const char* const kRecognitionText = "Tavisto hand-over point 1";
static_assert(sizeof("Tavisto hand-over point 1") == 26, "the recognition text has 25 characters");

namespace {

constexpr int kRecognitionLength = 25;
const char kReceipt = 'K';
const char kDeclined = 'N';
// A command line is short; anything far larger is not one of ours.
constexpr qint64 kMaxMessage = 1 << 20;

bool isPrivateFolder(const std::string& folder)
{
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The user id of the process at the other end, or -1.
long peerUid(qintptr descriptor)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return -1;
    }
    return static_cast<long>(cred.uid);
}

int remaining(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

}  // namespace

std::string handOverFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime == '/' ? std::string(runtime) + "/tavisto"
                                                    : "/tmp/tavisto-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // An existing folder must already be ours and closed to others; a folder
    // someone else prepared (or a link) is never used.
    return isPrivateFolder(folder) ? folder : std::string();
}

bool handOverCommandLine(const std::string& folder, const std::string& serverName, const std::string& commandLine,
                         const std::string& startDir, const std::function<void()>& writeArg, int timeoutMs)
{
    if (folder.empty() || serverName.size() <= folder.size() + 1 ||
        serverName.compare(0, folder.size() + 1, folder + "/") != 0 ||
        serverName.find('/', folder.size() + 1) != std::string::npos || !isPrivateFolder(folder)) {
        return false;
    }
    struct stat st {};
    if (::lstat(serverName.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
        return false;
    }

    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(serverName));
    if (!socket.waitForConnected(remaining(deadline)) || peerUid(socket.socketDescriptor()) != ::getuid()) {
        return false;
    }
    while (socket.bytesAvailable() < kRecognitionLength) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remaining(deadline))) {
            return false;
        }
    }
    if (socket.read(kRecognitionLength) != QByteArray(kRecognitionText)) {
        return false;
    }

    // "arg" is on disk before the signal goes out.
    if (writeArg) {
        writeArg();
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << QByteArray::fromStdString(startDir) << QByteArray::fromStdString(commandLine);
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(remaining(deadline))) {
            return false;
        }
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remaining(deadline))) {
            return false;
        }
    }
    char receipt = 0;
    return socket.getChar(&receipt) && receipt == kReceipt;
}

StartupLock::StartupLock(const std::string& folder, int timeoutMs)
{
    if (folder.empty()) {
        return;
    }
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(folder + "/startup.lock"));
    // A holder that died leaves its file behind; QLockFile sees its process
    // is gone. One that hangs is waited for only up to the time-out.
    if (!lock_->tryLock(timeoutMs)) {
        lock_.reset();
    }
}

StartupLock::~StartupLock()
{
    release();
}

void StartupLock::release()
{
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

HandOverServer::HandOverServer(Receiver receiver, QObject* parent) : QObject(parent), receiver_(std::move(receiver))
{
}

HandOverServer::~HandOverServer()
{
    if (server_) {
        server_->close();
    }
}

bool HandOverServer::listen(const std::string& folder)
{
    if (folder.empty() || !isPrivateFolder(folder)) {
        return false;
    }
    const QString name = QString::fromStdString(folder + "/handover-" + std::to_string(::getpid()));
    // A file of that name is left over by a dead process with our number.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &HandOverServer::accept);
    return true;
}

std::string HandOverServer::serverName() const
{
    return server_ && server_->isListening() ? server_->fullServerName().toStdString() : std::string();
}

void HandOverServer::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A command line can start recordings and exports: only this user's
        // own processes may hand one over.
        if (peerUid(socket->socketDescriptor()) != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->write(kRecognitionText, kRecognitionLength);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    }
}

void HandOverServer::readFrom(QLocalSocket* socket)
{
    if (socket->bytesAvailable() > kMaxMessage) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.startTransaction();
    QByteArray startDir;
    QByteArray commandLine;
    in >> startDir >> commandLine;
    if (!in.commitTransaction()) {
        return;  // more to come
    }
    const bool taken = !acceptor_ || acceptor_(commandLine.toStdString());
    socket->putChar(taken ? kReceipt : kDeclined);
    socket->flush();
    socket->disconnectFromServer();
    if (!taken) {
        return;
    }
    // Acted on from the event loop: the command may open dialogs, and the
    // second start must not wait for them.
    QPointer<HandOverServer> self(this);
    QTimer::singleShot(0, this, [self, line = commandLine.toStdString(), dir = startDir.toStdString()] {
        if (self && self->receiver_) {
            self->receiver_(line, dir);
        }
    });
}

}  // namespace tavisto
