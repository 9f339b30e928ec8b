/*
 * Tests the hand-over of a command line from a second start to a running instance over a local
 * socket in a private folder under XDG_RUNTIME_DIR. HandOverServer listens there and passes each
 * accepted line, with the sender's start folder, to its receiver; an optional acceptor may decline
 * a line. handOverCommandLine is the sender. It returns false when the target is missing, outside
 * the folder, foreign, silent or declining, and the tests read that as the start becoming the
 * first instance. StartupLock makes concurrent starts take turns.
 */
#include "app/handOver.h"
#include "app/keyRequest.h"

#include "support/tempDir.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace tavisto {
namespace {

class HandOverTest : public ::testing::Test {
protected:
    test::TempDir runtime;
    std::string folder;

    // Made once per process because Qt allows a single application object. The argument count and
    // vector are static because QCoreApplication keeps referring to them.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) {
            new QCoreApplication(argc, argv);
        }
    }

    // Pointing XDG_RUNTIME_DIR at a fresh temporary folder gives each test its own hand-over
    // folder, "<runtime>/tavisto".
    void SetUp() override
    {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        folder = handOverFolder();
        ASSERT_EQ(folder, runtime.path() + "/tavisto");
    }

    // Runs the second start's side on its own thread while this one serves
    // events, as two processes would.
    bool handOverFromAnotherThread(const std::string& name, const std::string& line, bool* argWritten = nullptr,
                                   int timeoutMs = 5000)
    {
        std::atomic<bool> result{false};
        QThread* thread = QThread::create([&] {
            // The callback reports that the line was written. Every refused target below leaves it
            // false, so the sender writes only after the server has answered as expected.
            result = handOverCommandLine(folder, name, line, "/from/here", [&] {
                if (argWritten) {
                    *argWritten = true;
                }
            }, timeoutMs);
        });
        // The sender blocks, so it runs on a worker thread while this thread's event loop lets the
        // server accept and answer. The loop quits when the worker finishes, and the result is
        // read only after wait().
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        thread->start();
        loop.exec();
        thread->wait();
        delete thread;
        return result;
    }
};

TEST_F(HandOverTest, FolderIsPrivateAndAForeignOneIsRefused)
{
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the owner may enter the folder. Loosening it to 0755 makes handOverFolder return an
    // empty string and listen refuse it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(handOverFolder(), "");
    HandOverServer server(nullptr);
    EXPECT_FALSE(server.listen(folder));
}

TEST_F(HandOverTest, ALiveInstanceReceivesTheCommandLineWithItsStartFolder)
{
    std::vector<std::pair<std::string, std::string>> received;
    HandOverServer server([&](const std::string& line, const std::string& dir) { received.emplace_back(line, dir); });
    ASSERT_TRUE(server.listen(folder));
    // The server's name must lie directly inside the checked folder, or the sender would refuse
    // it.
    ASSERT_EQ(server.serverName().rfind(folder + "/", 0), 0u);

    bool argWritten = false;
    EXPECT_TRUE(handOverFromAnotherThread(server.serverName(), "-an \"My label\" talk.tap", &argWritten));
    EXPECT_TRUE(argWritten);
    EXPECT_TRUE(handOverFromAnotherThread(server.serverName(), "second.tap"));
    // The receiver runs from this thread's event loop, so pending events are processed before the
    // received lines are checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].first, "-an \"My label\" talk.tap");
    EXPECT_EQ(received[0].second, "/from/here");
    EXPECT_EQ(received[1].first, "second.tap");
}

// `tavisto --key` ends with failure when the running instance has no window
// to act on the key, and the key is not acted on later.
TEST_F(HandOverTest, ALineTheInstanceDeclinesReportsFailureAndIsNotActedOn)
{
    std::vector<std::string> received;
    HandOverServer server([&](const std::string& line, const std::string&) { received.push_back(line); });
    bool takes = false;
    // The acceptor's verdict goes back to the sender. A declined line makes it return false and
    // never reaches the receiver; the same text is taken once the acceptor changes its mind.
    server.setAcceptor([&](const std::string& line) { return takes || line != "declined"; });
    ASSERT_TRUE(server.listen(folder));

    EXPECT_FALSE(handOverFromAnotherThread(server.serverName(), "declined"));
    EXPECT_TRUE(handOverFromAnotherThread(server.serverName(), "taken"));
    takes = true;
    EXPECT_TRUE(handOverFromAnotherThread(server.serverName(), "declined"));
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (std::vector<std::string>{"taken", "declined"}));
}

TEST_F(HandOverTest, StaleForeignAndDeadAddressesMakeAFirstInstance)
{
    // Nothing there, outside the folder, or a path trick.
    for (const std::string& name : {folder + "/handover-1", std::string("/tmp/elsewhere"), folder + "/../x",
                                    std::string("12345"), std::string()}) {
        bool argWritten = false;
        EXPECT_FALSE(handOverFromAnotherThread(name, "a.tap", &argWritten)) << name;
        EXPECT_FALSE(argWritten) << name;
    }

    // A socket file whose server is gone.
    const std::string dead = folder + "/handover-dead";
    // Binding and then closing leaves a socket file with no listener behind it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, dead.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    EXPECT_FALSE(handOverFromAnotherThread(dead, "a.tap"));
}

TEST_F(HandOverTest, AServerThatIsNotOursOrStaysSilentIsNotUsed)
{
    QLocalServer other;
    ASSERT_TRUE(other.listen(QString::fromStdString(folder + "/other")));
    bool answer = true;
    // A server that answers with some other text, or not at all, stands in for a program that is
    // not an instance.
    QObject::connect(&other, &QLocalServer::newConnection, [&] {
        QLocalSocket* s = other.nextPendingConnection();
        if (answer) {
            s->write("Some other program here!!");
        }
    });
    bool argWritten = false;
    EXPECT_FALSE(handOverFromAnotherThread(folder + "/other", "a.tap", &argWritten));
    EXPECT_FALSE(argWritten);
    answer = false;
    // A short timeout keeps the silent-server case from waiting the full five seconds.
    EXPECT_FALSE(handOverFromAnotherThread(folder + "/other", "a.tap", &argWritten, 300));
    EXPECT_FALSE(argWritten);
}

// Both ends check the user at the other end, beyond the folder's mode.
TEST_F(HandOverTest, AnotherUsersProcessGetsNothingAndIsNotTalkedTo)
{
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    HandOverServer server([](const std::string&, const std::string&) { ADD_FAILURE() << "foreign command line"; });
    ASSERT_TRUE(server.listen(folder));
    const std::string name = server.serverName();

    // Open the way as far as the kernel goes, so only the program's own check remains.
    ::chmod(runtime.path().c_str(), 0711);
    ::chmod(folder.c_str(), 0711);
    ::chmod(name.c_str(), 0777);
    // What `tavisto --key 2` would send: a keypad key is refused like a command line.
    QByteArray key;
    {
        // The key line is framed like a hand-over, a start folder followed by the line, so only
        // the user check can stop it.
        QDataStream out(&key, QIODevice::WriteOnly);
        out << QByteArray("/") << QByteArray::fromStdString(keyRequestLine({2, false}));
    }
    // The child drops to another user, connects with raw calls, writes the key and reads. It exits
    // with 0 only if the server hangs up without sending anything.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setuid(65534) != 0) {
            ::_exit(3);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, name.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::_exit(4);
        }
        (void)!::write(fd, key.constData(), static_cast<size_t>(key.size()));
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);  // the server hangs up at once
        ::_exit(n == 0 || n < 0 ? 0 : 5);
    }
    int status = 0;
    // The parent keeps serving events while it waits; otherwise the server would never accept the
    // connection and the child could wait on its read.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no setuid, 4: no connect, 5: got the recognition text";
    // About a hundred milliseconds of event processing gives a wrongly delivered line time to
    // reach the receiver, which fails the test.
    for (int i = 0; i < 20; ++i) {  // a receiver call would come by now
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }

    // A socket that is not ours is never connected to.
    ::chmod(folder.c_str(), 0700);
    // Back in a private folder, a socket owned by another user is still refused by the sender
    // before any write.
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
    bool argWritten = false;
    EXPECT_FALSE(handOverFromAnotherThread(name, "a.tap", &argWritten));
    EXPECT_FALSE(argWritten);
}

TEST_F(HandOverTest, StartupLockMakesALaterStartWaitButNotForever)
{
    // The second argument is a wait in milliseconds. The second lock gives up after 100 ms while
    // the first is held, and after release the third gets the lock at once.
    StartupLock first(folder, 1000);
    EXPECT_TRUE(first.held());
    {
        StartupLock second(folder, 100);
        EXPECT_FALSE(second.held());
    }
    first.release();
    StartupLock third(folder, 100);
    EXPECT_TRUE(third.held());
}

}  // namespace
}  // namespace tavisto
