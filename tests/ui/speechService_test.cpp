// Speaks through a real speech-dispatcher started here with the dummy output
// module, and finds the text in the service's log.

#include "ui/voice.h"

#include "support/tempDir.h"
#include "qtApp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tavisto {
namespace {

class SpeechServiceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    QProcess service;

    void SetUp() override
    {
        test::ensureApplication();
        const std::string conf = dir.file("conf");
        std::filesystem::create_directories(conf + "/modules");
        std::ofstream(conf + "/speechd.conf") << "AddModule \"dummy\" \"sd_dummy\" \"\"\n"
                                                 "DefaultModule dummy\n"
                                                 "LogLevel 5\n"
                                                 "AudioOutputMethod \"libao\"\n";
        const std::string socket = dir.file("speechd.sock");
        service.setProgram(QStringLiteral("speech-dispatcher"));
        service.setArguments({"-s", "-t", "0", "-l", "5", "-c", "unix_socket", "-S",
                              QString::fromStdString(socket), "-C", QString::fromStdString(conf), "-L",
                              QString::fromStdString(dir.path()), "-m", "/usr/lib/speech-dispatcher-modules"});
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start();
        ASSERT_TRUE(service.waitForStarted());
        // Ready once its socket exists.
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(QString::fromStdString(socket)) && waited.elapsed() < 10000) {
            QThread::msleep(20);
        }
        ASSERT_TRUE(QFile::exists(QString::fromStdString(socket))) << service.readAll().toStdString();
        ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket).c_str(), 1);
    }

    void TearDown() override
    {
        service.terminate();
        if (!service.waitForFinished(5000)) {
            service.kill();
            service.waitForFinished();
        }
        ::unsetenv("SPEECHD_ADDRESS");
    }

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
    voice.setOrcaProbe([] { return false; });
    voice.initSpeech();
    ASSERT_EQ(voice.resolveReader(), readerSpeechDispatcher);

    voice.speakTextAndWait("全て終了しました");
    voice.speakText("録音 00:00:01.0");
    QElapsedTimer waited;
    waited.start();
    while (serviceLog().find("00:00:01.0") == std::string::npos && waited.elapsed() < 10000) {
        QThread::msleep(50);
    }
    const std::string log = serviceLog();
    EXPECT_NE(log.find("全て終了しました"), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("録音 00:00:01.0"), std::string::npos);
}

}  // namespace
}  // namespace tavisto
