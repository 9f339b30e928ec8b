// The program started twice: the second start hands its command line over
// and ends; the first opens the tape in a new window and, ended by SIGTERM,
// writes the label into the tape's header and saves its settings. SIGTERM
// also ends it in order while a message box is open.

#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "support/songTape.h"
#include "support/tempDir.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>

namespace tavisto {
namespace {

// The condition is polled every 20 ms until it holds or ms have passed; on timeout the result is
// false.
bool waitFor(const std::function<bool()>& condition, int ms = 15000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > ms) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

class TwoStartsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string tapes;
    std::string ini;

    void SetUp() override
    {
        tapes = dir.file("tapes");
        std::filesystem::create_directories(tapes);
        std::filesystem::create_directories(dir.file("config/tavisto"));
        std::filesystem::create_directories(dir.file("runtime"));
        // The runtime directory is made owner-only, as an XDG runtime directory is expected to be.
        std::filesystem::permissions(dir.file("runtime"), std::filesystem::perms::owner_all);
        ini = dir.file("config/tavisto/Tavisto.ini");
        // No reader: the test must not start a speech service of its own.
        test::writeFile(ini, "[Reader]\nReader=0\n");
    }

    void prepare(QProcess& p, const QStringList& args) const
    {
        // Every child gets the offscreen platform, the temp directory's config and runtime
        // folders, and a speech address on a socket nobody creates.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir.file("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir.file("runtime")));
        env.insert(QStringLiteral("SPEECHD_ADDRESS"), QString::fromStdString("unix_socket:" + dir.file("none")));
        // No desktop: the keypad comes only as `tavisto --key`.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
            env.remove(QString::fromLatin1(name));
        }
        p.setProcessEnvironment(env);
        // Relative tape names on the command line land in tapes, where the tests look for them.
        p.setWorkingDirectory(QString::fromStdString(tapes));
        p.setProgram(QStringLiteral(TAVISTO_PROGRAM));
        p.setArguments(args);
        // The child's error output is forwarded to the test's own.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    std::string labelOf(const std::string& path) const
    {
        test::RecordingMessagePort port;
        TapeOwner owner;
        Settings settings;
        NewTapeSettings newTape;
        Tape tape(port, owner, settings, newTape);
        // Returning "(not opened)" keeps a failed open apart from a tape whose label is empty.
        tape.autoNameLabel = "";
        if (!tape.openTapeFile(path, false)) {
            return "(not opened)";
        }
        std::string label = tape.autoNameLabel;
        tape.closeTapeFile();
        return label;
    }
};

TEST_F(TwoStartsTest, TheSecondStartHandsOverAndTheLabelReachesTheTapeAtSigterm)
{
    QProcess first;
    prepare(first, {"-f", "first.tap"});
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    // The first instance has registered itself once HWND= appears in the settings.
    ASSERT_TRUE(waitFor([&] { return test::readFile(ini).find("HWND=") != std::string::npos; }));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(tapes + "/first.tap"); }));

    QProcess second;
    prepare(second, {"-f", "-an", "朝 のニュース", "second.tap"});
    second.start();
    // The second start must hand over and end on its own, with exit code 0.
    ASSERT_TRUE(second.waitForFinished(15000)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The settings must keep the handed-over command line, with the label quoted because it holds
    // a space.
    EXPECT_NE(test::readFile(ini).find("arg=-f -an \"朝 のニュース\" second.tap"), std::string::npos);

    // second.tap is created by the first instance, which is still running.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(tapes + "/second.tap"); }));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();  // SIGTERM
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    // The label must reach second.tap's header only after SIGTERM ended the first instance in
    // order.
    EXPECT_EQ(labelOf(tapes + "/second.tap"), "朝 のニュース");
    const std::string settings = test::readFile(ini);
    EXPECT_NE(settings.find("LastTapeFile=" + tapes + "/first.tap"), std::string::npos) << settings;
    EXPECT_NE(settings.find("LastTapeFileOpened=True"), std::string::npos);
}

TEST_F(TwoStartsTest, TwoStartsAtOnceEndAsOneInstanceWithBothTapes)
{
    QProcess a;
    QProcess b;
    prepare(a, {"-f", "a.tap"});
    prepare(b, {"-f", "b.tap"});
    a.start();
    b.start();
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    ASSERT_TRUE(waitFor([&] {
        return std::filesystem::exists(tapes + "/a.tap") && std::filesystem::exists(tapes + "/b.tap");
    })) << "a command line was lost";
    // Whichever came second hands over and ends. QProcess learns of an end
    // only while waiting on it.
    ASSERT_TRUE(waitFor([&] { return a.waitForFinished(50) || b.waitForFinished(50); }));
    // Whichever process has stopped is the one that handed over, and the other must still be
    // running until terminated.
    QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
    QProcess& running = &ended == &a ? b : a;
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_EQ(running.state(), QProcess::Running);
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(15000));
    EXPECT_EQ(running.exitCode(), 0);
}

TEST_F(TwoStartsTest, AStaleAddressMakesAFirstInstance)
{
    // HWND points at a hand-over address nothing listens on, and the start must still become a
    // running first instance.
    test::writeFile(ini, "[Reader]\nReader=0\n[General]\nHWND=" + dir.file("runtime/tavisto/handover-1") + "\n");
    QProcess start;
    prepare(start, {"-f", "alone.tap"});
    start.start();
    ASSERT_TRUE(start.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(tapes + "/alone.tap"); }));
    EXPECT_EQ(start.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(start.processId()), SIGHUP);  // a closed terminal ends it in order too
    ASSERT_TRUE(start.waitForFinished(15000));
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.exitCode(), 0);
    EXPECT_NE(test::readFile(ini).find("LastTapeFile=" + tapes + "/alone.tap"), std::string::npos);
}

// A message box about an unknown option stays open until answered; the
// signal comes while it is up, at start-up (before the main event loop) and
// from a hand-over (inside it).
TEST_F(TwoStartsTest, SigtermWhileAMessageBoxIsOpenEndsInOrder)
{
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "hand-over" : "start-up");
        const std::string tape = handedOver ? "handed.tap" : "boxed.tap";
        // Rewriting the settings each round means the wait for HWND= sees this round's instance,
        // not the last one's.
        test::writeFile(ini, "[Reader]\nReader=0\n");
        QProcess first;
        // At start-up the first instance is given -bogus itself. In the hand-over round, a second
        // start passes -bogus over instead.
        prepare(first, handedOver ? QStringList{"-f", QString::fromStdString(tape)}
                                  : QStringList{"-f", "-bogus", QString::fromStdString(tape)});
        first.start();
        ASSERT_TRUE(first.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return test::readFile(ini).find("HWND=") != std::string::npos; }));
        if (handedOver) {
            ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(tapes + "/" + tape); }));
            QProcess second;
            prepare(second, {"-bogus"});
            second.start();
            ASSERT_TRUE(second.waitForFinished(15000));
        }
        // The sleep is fixed, so the box must be up within 1.5 s on the machine running the test.
        QThread::msleep(1500);  // the box is up by now
        ASSERT_EQ(first.state(), QProcess::Running);

        first.terminate();
        ASSERT_TRUE(first.waitForFinished(15000));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
        // The tape still reaching LastTapeFile shows the settings were saved despite the open box.
        EXPECT_NE(test::readFile(ini).find("LastTapeFile=" + tapes + "/" + tape), std::string::npos)
            << test::readFile(ini);
    }
}

// A desktop shortcut runs `tavisto --key 2`: the running instance plays as
// if keypad 2 had been pressed in its window. The shortcut is the user's own
// binding, so it works whether or not the program's global keypad is on.
class KeyHandOverTest : public TwoStartsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeyHandOverTest, AKeyHandedOverStartsPlaybackInTheRunningInstance)
{
    const std::string tape = tapes + "/songs.tap";
    ASSERT_TRUE(test::writeSongTape(tape, {{176400, "一曲目"}, {176400, "二曲目"}}));
    const std::string heard = dir.file("heard.wav");
    // UseKeyHook follows the parameter, so both global-keypad settings are run.
    test::writeFile(ini, std::string("[Reader]\nReader=0\n[General]\nUseKeyHook=") + (GetParam() ? "True" : "False") +
                             "\n");
    QProcess first;
    prepare(first, {QString::fromStdString(tape)});
    QProcessEnvironment env = first.processEnvironment();
    // TAVISTO_SIM_OUTPUT sends the played sound to heard.wav, which must not exist before a key is
    // handed over.
    env.insert(QStringLiteral("TAVISTO_SIM_OUTPUT"), QString::fromStdString(heard));
    first.setProcessEnvironment(env);
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return test::readFile(ini).find("HWND=") != std::string::npos; }));
    QThread::msleep(300);  // the window is up and active
    EXPECT_FALSE(std::filesystem::exists(heard));

    // Keypad 2 is sent first as a press, then with --release, and each sending process must end
    // with exit code 0.
    for (const QStringList& args : {QStringList{"--key", "2"}, QStringList{"--key", "2", "--release"}}) {
        QProcess key;
        prepare(key, args);
        key.start();
        ASSERT_TRUE(key.waitForFinished(15000));
        EXPECT_EQ(key.exitCode(), 0) << args.join(' ').toStdString();
    }
    // The output file must grow past 44 bytes before the wait ends.
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(heard) && std::filesystem::file_size(heard) > 44; }))
        << "nothing played";
    // A key is no command line: no new window, nothing kept for a later start.
    EXPECT_EQ(test::readFile(ini).find("arg="), std::string::npos);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitCode(), 0);
}

// The parameter is named On or Off after the global keypad setting.
INSTANTIATE_TEST_SUITE_P(GlobalKeypad, KeyHandOverTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "On" : "Off"; });

TEST_F(TwoStartsTest, AKeyWithoutARunningInstanceStartsNothing)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char* said;
    } const cases[] = {
        {{"--key", "2"}, 1, "起動していない"},
        {{"--key", "2", "--release"}, 1, "起動していない"},
        {{"--key", "12"}, 2, "--key 数字"},
        {{"--key", "2", "talk.tap"}, 2, "--key 数字"},
    };
    for (const Case& c : cases) {
        const std::string shown = c.args.join(' ').toStdString();
        QProcess key;
        prepare(key, c.args);
        // Separate channels keep the error output readable here, rather than forwarded.
        key.setProcessChannelMode(QProcess::SeparateChannels);
        key.start();
        ASSERT_TRUE(key.waitForFinished(15000)) << shown;
        EXPECT_EQ(key.exitCode(), c.exitCode) << shown;
        EXPECT_NE(key.readAllStandardError().toStdString().find(c.said), std::string::npos) << shown;
        // No HWND= means no key start became an instance.
        EXPECT_EQ(test::readFile(ini).find("HWND="), std::string::npos) << shown;
    }
    EXPECT_FALSE(std::filesystem::exists(tapes + "/talk.tap"));
}

TEST_F(TwoStartsTest, HelpPrintsTheOptionsAndStartsNothing)
{
    for (const char* option : {"--help", "-h"}) {
        QProcess start;
        prepare(start, {option, "never.tap"});
        start.start();
        ASSERT_TRUE(start.waitForFinished(15000)) << option;
        EXPECT_EQ(start.exitCode(), 0) << option;
        const std::string out = start.readAllStandardOutput().toStdString();
        // Every listed option must appear in the standard output.
        for (const char* listed : {"-export", "-exportFolder", "-r ", "-an", "-codec", "--key"}) {
            EXPECT_NE(out.find(listed), std::string::npos) << option << " " << listed;
        }
        // Neither help option may create the tape or register an instance.
        EXPECT_FALSE(std::filesystem::exists(tapes + "/never.tap"));
        EXPECT_EQ(test::readFile(ini).find("HWND="), std::string::npos) << option;
    }
}

TEST_F(TwoStartsTest, ATimedStartRecordsThePeriodAndAMinuteThenEnds)
{
    QProcess p;
    prepare(p, {"-r", "1", "-f", "timed.tap"});
    // The sound clock, run as fast as the ticks go, is the program's clock.
    QProcessEnvironment env = p.processEnvironment();
    // A virtual clock and a tone input let the timed recording finish without waiting in real
    // time.
    env.insert(QStringLiteral("TAVISTO_SIM_CLOCK"), QStringLiteral("virtual"));
    env.insert(QStringLiteral("TAVISTO_SIM_INPUT"), QStringLiteral("tone"));
    p.setProcessEnvironment(env);
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    // The program must end by itself within 90 s once its recording is done.
    ASSERT_TRUE(p.waitForFinished(90000)) << "the program did not end after its recording";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    test::RecordingMessagePort port;
    TapeOwner owner;
    Settings settings;
    NewTapeSettings newTape;
    Tape tape(port, owner, settings, newTape);
    ASSERT_TRUE(tape.openTapeFile(tapes + "/timed.tap", false));
    // Dividing the tape length by the byte rate gives seconds, which must lie between 119 and 122,
    // about the period plus a minute.
    const double seconds = tape.getTapeLength() / tape.format.nAvgBytesPerSec;
    EXPECT_GT(seconds, 119);
    EXPECT_LT(seconds, 122);
    tape.closeTapeFile();
    // RecStartMode must stay 0 in the settings, so -r affects only this start.
    EXPECT_NE(test::readFile(ini).find("RecStartMode= 0"), std::string::npos) << "-r is for this start only";
}

}  // namespace
}  // namespace tavisto
