// Speaks through a real speech-dispatcher started here with the dummy output
// module, and finds the text in the service's log.

#include "ui/speech/voice.h"

#include "support/tempDir.h"
#include "qtApp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tavisto {
namespace {

// Each test runs its own speech-dispatcher in a temporary directory, and SetUp points clients at
// its socket through SPEECHD_ADDRESS.
class SpeechServiceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    QProcess service;

    void SetUp() override
    {
        test::ensureApplication();
        startService();
        ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + dir.file("speechd.sock")).c_str(), 1);
    }

    void TearDown() override
    {
        stopService();
        ::unsetenv("SPEECHD_ADDRESS");
    }

    void startService()
    {
        const std::string conf = dir.file("conf");
        std::filesystem::create_directories(conf + "/modules");
        // Only the dummy module is loaded, and it is the default. Log level 5 makes the spoken
        // text appear in the log, which is how the tests see what arrived.
        std::ofstream(conf + "/speechd.conf") << "AddModule \"dummy\" \"sd_dummy\" \"\"\n"
                                                 "DefaultModule dummy\n"
                                                 "LogLevel 5\n"
                                                 "AudioOutputMethod \"libao\"\n";
        const std::string socket = dir.file("speechd.sock");
        service.setProgram(QStringLiteral("speech-dispatcher"));
        // The socket and config paths come from the temporary directory. The log directory is
        // dir.path(), which is where serviceLog looks for .log files.
        service.setArguments({"-s", "-t", "0", "-l", "5", "-c", "unix_socket", "-S",
                              QString::fromStdString(socket), "-C", QString::fromStdString(conf), "-L",
                              QString::fromStdString(dir.path()), "-m", "/usr/lib/speech-dispatcher-modules"});
        // Merged channels let readAll in the failure message show stderr as well.
        service.setProcessChannelMode(QProcess::MergedChannels);
        // Its pid file lives in the runtime directory: a shared one makes a daemon started by a
        // test running in parallel refuse to start ("already running").
        const std::string runtime = dir.file("runtime");
        std::filesystem::create_directories(runtime);
        // The runtime directory is made owner-only, as XDG runtime directories are expected to be.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
        // Cache and config are redirected too, so the daemon reads and writes nothing outside the
        // temporary directory.
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(dir.file("cache")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir.file("config")));
        service.setProcessEnvironment(environment);
        service.start();
        ASSERT_TRUE(service.waitForStarted());
        // Ready once its socket exists; a loaded machine may take a while.
        QElapsedTimer waited;
        waited.start();
        // Waiting stops at the socket, after 30 seconds, or as soon as the daemon exits early.
        while (!QFile::exists(QString::fromStdString(socket)) && waited.elapsed() < 30000 &&
               service.state() == QProcess::Running) {
            QThread::msleep(20);
        }
        ASSERT_TRUE(QFile::exists(QString::fromStdString(socket)))
            << service.readAll().toStdString() << serviceLog().substr(0, 3000);
    }

    // The daemon is asked to stop first and is killed only after 5 seconds. Removing the socket
    // keeps the next startService from taking the stale file as a sign that the new daemon is
    // ready.
    void stopService()
    {
        service.terminate();
        if (!service.waitForFinished(5000)) {
            service.kill();
            service.waitForFinished();
        }
        std::filesystem::remove(dir.file("speechd.sock"));
    }

    // The log is polled every 50 ms for up to 30 seconds.
    bool logShows(const std::string& text) const
    {
        QElapsedTimer waited;
        waited.start();
        while (serviceLog().find(text) == std::string::npos) {
            // A loaded machine may take a while to bring a restarted daemon up.
            if (waited.elapsed() > 30000) {
                return false;
            }
            QThread::msleep(50);
        }
        return true;
    }

    // All .log files are concatenated in whatever order the directory lists them. That is enough
    // because callers only search the result.
    std::string serviceLog() const
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().extension() == ".log") {
                all += test::readFile(entry.path().string());
            }
        }
        return all;
    }
};

TEST_F(SpeechServiceTest, TextReachesTheServiceAndWaitingEnds)
{
    Voice voice;
    voice.setReaderSetting(readerSpeechDispatcher);
    // The probe always answers false, so the machine's own setup cannot change which reader is
    // resolved.
    voice.setOrcaProbe([] { return false; });
    voice.initSpeech();
    ASSERT_EQ(voice.resolveReader(), readerSpeechDispatcher);

    voice.speakTextAndWait("全て終了しました");
    voice.speakText("録音 00:00:01.0");
    QElapsedTimer waited;
    waited.start();
    // speakText does not wait, so the log is polled for up to 10 seconds for the second text.
    // Reaching it shows that speakTextAndWait returned.
    while (serviceLog().find("00:00:01.0") == std::string::npos && waited.elapsed() < 10000) {
        QThread::msleep(50);
    }
    const std::string log = serviceLog();
    EXPECT_NE(log.find("全て終了しました"), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("録音 00:00:01.0"), std::string::npos);
}

TEST_F(SpeechServiceTest, BlankTextsNeverReachTheServiceAndTheClientStays)
{
    Voice voice;
    // With automatic selection and no Orca, the reader must still resolve to speech-dispatcher.
    voice.setReaderSetting(readerAutomatic);
    voice.setOrcaProbe([] { return false; });
    voice.initSpeech();
    ASSERT_EQ(voice.resolveReader(), readerSpeechDispatcher);

    // The blanks are an empty string, an ASCII space and an ideographic space.
    for (const char* blank : {"", " ", "\u3000"}) {
        voice.speakText(blank);
    }
    voice.speakText("曲名リスト から");
    EXPECT_TRUE(logShows("曲名リスト から")) << serviceLog().substr(0, 3000);
    // No "Removing client" entry means the blank texts did not cost the client its connection.
    EXPECT_EQ(serviceLog().find("Removing client"), std::string::npos);
    EXPECT_EQ(voice.resolveReader(), readerSpeechDispatcher);
}

TEST_F(SpeechServiceTest, ALostServiceIsConnectedAgainWithTheNextText)
{
    Voice voice;
    voice.setReaderSetting(readerAutomatic);
    voice.setOrcaProbe([] { return false; });
    voice.initSpeech();
    voice.speakText("一つ目");
    ASSERT_TRUE(logShows("一つ目"));

    // The restarted daemon listens on the same socket path, so the next text must reconnect to
    // reach it.
    stopService();
    startService();
    voice.speakText("二つ目");
    EXPECT_TRUE(logShows("二つ目")) << "the text went elsewhere";
    EXPECT_EQ(voice.resolveReader(), readerSpeechDispatcher);
}

}  // namespace
}  // namespace tavisto
