// The power-off countdown, and the power requests against a mock logind on a
// private system bus.

#include "privateSystemBus.h"
#include "qtApp.h"
#include "scriptedWindow.h"
#include "support/recordingSpeechPort.h"
#include "base/dateTime.h"
#include "support/tempDir.h"
#include "tape/tapeCheck.h"
#include "ui/window/frmMain.h"
#include "ui/power/frmShutdown.h"
#include "ui/power/powerRequest.h"
#include "ui/program/tavistoApp.h"
#include "ui/timer/timerCommands.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace tavisto {
namespace {

// One form is armed twice on a clock the test sets by hand: the first time it is cancelled, the
// second it is left alone, and armShutdown's return value tells the two apart.
TEST(Countdown, RunsOutAfterThirtySecondsUnlessCancelled)
{
    test::ensureApplication();
    test::RecordingSpeechPort speech;
    double now = 1000;
    frmShutdown countdown(speech, [&now] { return now; });

    // Cancelled while seconds remain.
    QTimer::singleShot(0, &countdown, [&] {
        // The queued lambdas can only run while armShutdown processes events, so they act with the
        // countdown up. This one moves the clock by 0.5 and makes the form's timer tick every
        // millisecond.
        now = 1000.5;
        countdown.Timer1->start(1);
    });
    QTimer::singleShot(100, &countdown, [&] {
        // However late the ticks come on a loaded machine.
        for (int i = 0; i < 500 && countdown.lblCountDown->text() == "あと30秒で電源を落とします"; ++i) {
            // The loop polls at most 500 times at 10 ms each, so the label has about five seconds
            // to leave the thirty-second text before the check below.
            QTest::qWait(10);
        }
        // After the clock went from 1000 to 1000.5, the label must read 29. It must not still read
        // 30, and it must not have skipped further.
        EXPECT_EQ(countdown.lblCountDown->text(), "あと29秒で電源を落とします");
        countdown.cmdCancel->click();
    });
    // This call returns only after the click above, and a cancelled countdown must give false.
    EXPECT_FALSE(countdown.armShutdown());
    ASSERT_FALSE(speech.spoken.empty());
    // rfind from position 0 matches only at the start, so the first spoken text must begin with
    // the thirty-second announcement.
    EXPECT_EQ(speech.spoken.front().rfind("あと30秒で電源を落とします", 0), 0u) << "the countdown is heard";

    // Left alone it runs out.
    now = 2000;
    // With no click, the clock jumps from 2000 to 2030 inside the second armShutdown, and the test
    // expects it to run out and return true.
    QTimer::singleShot(0, &countdown, [&] { now = 2030; });
    EXPECT_TRUE(countdown.armShutdown());
}

// startTemplate puts a mock logind on the fixture's private bus. calls() reads that mock's log,
// and refusePowerOff() changes how it answers.
class PowerRequest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus_.ok()) << "dbus-daemon did not start"; }

    // The logind methods the mock was called with, in order.
    std::vector<std::string> calls()
    {
        // Each call opens its own connection named power-test and drops it at the end. If the mock
        // is absent, the reply is not a ReplyMessage and the list comes back empty.
        QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), "power-test");
        QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                        "org.freedesktop.DBus.Mock", "GetCalls");
        const QDBusMessage reply = c.call(m);
        std::vector<std::string> names;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // GetCalls answers with an array of structures, each holding a time stamp, the method
            // name and its argument list, read in that order.
            const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
            arg.beginArray();
            while (!arg.atEnd()) {
                arg.beginStructure();
                qulonglong time = 0;
                QString method;
                arg >> time >> method;
                QVariantList args;
                arg >> args;
                arg.endStructure();
                if (method == "PowerOff" || method == "Hibernate" || method == "Suspend") {
                    // Only the three power methods are kept. Their first argument is logind's
                    // interactive flag, so a non-interactive power-off reads as "PowerOff(false)".
                    names.push_back(method.toStdString() + "(" + (args.value(0).toBool() ? "true" : "false") + ")");
                }
            }
            arg.endArray();
        }
        QDBusConnection::disconnectFromBus("power-test");
        return names;
    }

    // The mock's PowerOff answers with this D-Bus error from now on.
    bool refusePowerOff(const std::string& errorName, const std::string& text)
    {
        // AddMethod installs PowerOff on the Manager interface, taking one boolean and returning
        // nothing, with a Python body that raises the named error with the given text.
        QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), "power-refuse");
        QDBusMessage add = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                          "org.freedesktop.DBus.Mock", "AddMethod");
        add << QString("org.freedesktop.login1.Manager") << QString("PowerOff") << QString("b") << QString("")
            << QString::fromStdString("raise dbus.exceptions.DBusException('" + text + "', name='" + errorName + "')");
        // The result is true only when the mock accepted the method.
        const bool ok = c.call(add).type() == QDBusMessage::ReplyMessage;
        QDBusConnection::disconnectFromBus("power-refuse");
        return ok;
    }

    test::PrivateSystemBus bus_;
};

// A window recording under a timer of one minute, on a clock the test moves;
// the countdown runs on the same clock.
class AutomaticPowerOff : public PowerRequest {
protected:
    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    test::ScriptedWindow* w = nullptr;
    // The clock is date-based: runUntil adds 30/86400 to it every 100 ms, which the fixture's
    // comments call half a minute.
    double now = makeDate({2026, 12, 13, 10, 0, 10});

    void SetUp() override
    {
        PowerRequest::SetUp();
        test::ensureApplication();
        // Setting this means deleting a window, or closing the countdown, does not quit the shared
        // application.
        QApplication::setQuitOnLastWindowClosed(false);
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        // The app's clock returns now, so the tests move time only by advancing it, as runUntil
        // does.
        app->clock = [this] { return now; };
        w = new test::ScriptedWindow(*app);
        app->windows.setRecordable(w);
        ASSERT_TRUE(w->deck.tape.newTapeFile(dir.file("t.tap")));
    }

    void TearDown() override
    {
        // Deleting walks a copy of the window list, and each recording is aborted before its
        // window goes.
        for (frmMain* each : std::vector<frmMain*>(app->windows.all())) {
            each->deck.recorder.abortRecording();
            delete each;
        }
        // This runs any deferred deletions still queued before the fixture's members are
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void recordByTimer()
    {
        startTimerRecording(*app, *w, bySimpleTimer, "", 0, 1, "");
        ASSERT_TRUE(w->deck.recorder.recording());
        // The wait lets events run for 100 ms before the deck is ticked once by hand.
        QTest::qWait(100);
        w->deck.tick();
    }

    // The clock half a minute on every 100 ms while the window ticks; it
    // keeps going inside the countdown's modal loop.
    void runFor(int ms)
    {
        runUntil([] { return false; }, ms);
    }

    // As runFor, until `done` holds; a loaded machine may take long.
    template <typename Done>
    bool runUntil(Done done, int ms = 60000)
    {
        QTimer clockTimer;
        // Half a minute every 100 ms means the one-minute timer ends after about 200 ms of real
        // time, even inside the countdown's modal loop.
        QObject::connect(&clockTimer, &QTimer::timeout, [this] { now += 30.0 / 86400; });
        clockTimer.start(100);
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() >= ms) {
                return false;
            }
            // qWait keeps events flowing, so the window, the countdown and the clock timer all
            // run. done is checked at most every 100 ms, and false comes back once ms have passed.
            QTest::qWait(100);
        }
        return true;
    }

    bool countdownShowing() const
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmShutdown*>(top) && top->isVisible()) {
                return true;
            }
        }
        return false;
    }

    void expectTapeSaved()
    {
        // An unmodified header and no broken invariant show the tape was written out before the
        // power request.
        EXPECT_FALSE(w->deck.tape.headerIsModified);
        EXPECT_TRUE(checkTapeInvariants(w->deck.tape).empty());
    }
};

TEST_F(AutomaticPowerOff, ATimerStopPowersOffOrSuspendsAfterTheCountdown)
{
    ASSERT_TRUE(bus_.startTemplate("logind", "{}", "org.freedesktop.login1"));
    app->settings.recStopShutdown = true;
    for (const bool suspend : {false, true}) {
        app->settings.useSuspend = suspend;
        recordByTimer();
        // Counting before the recording lets the wait end on this round's call, not on the earlier
        // round's.
        const std::size_t before = calls().size();
        EXPECT_TRUE(runUntil([&] { return calls().size() > before; }));
        EXPECT_FALSE(w->deck.recorder.recording());
        expectTapeSaved();
    }
    // Over the two rounds, useSuspend false gave PowerOff and true gave Suspend, in that order.
    EXPECT_EQ(calls(), (std::vector<std::string>{"PowerOff(false)", "Suspend(false)"}));
    EXPECT_TRUE(w->messages.empty());
}

TEST_F(AutomaticPowerOff, WithAutomaticExportTheCountdownWaitsForTheExport)
{
    ASSERT_TRUE(bus_.startTemplate("logind", "{}", "org.freedesktop.login1"));
    // The export command is made with the window: a window of its own.
    std::vector<std::string> callsAtExport;
    // The export is stood in for here, and it takes the mock's log at the moment of export. Ending
    // with only the marker shows no power call came before it.
    app->runExport = [&](frmMain& window, bool automatic) {
        EXPECT_TRUE(automatic);
        EXPECT_FALSE(window.deck.recorder.recording());
        callsAtExport = calls();
        callsAtExport.push_back("export");
    };
    w->deck.recorder.abortRecording();
    // The window is replaced so that the new one is made after runExport has been set.
    delete w;
    w = new test::ScriptedWindow(*app);
    app->windows.setRecordable(w);
    ASSERT_TRUE(w->deck.tape.newTapeFile(dir.file("e.tap")));
    app->settings.recStopShutdown = true;
    app->settings.recStopExport = true;
    recordByTimer();
    EXPECT_TRUE(runUntil([&] { return !calls().empty(); }));
    EXPECT_EQ(callsAtExport, (std::vector<std::string>{"export"}));
    EXPECT_EQ(calls(), (std::vector<std::string>{"PowerOff(false)"}));
}

TEST_F(AutomaticPowerOff, AHandStopNeverArms)
{
    ASSERT_TRUE(bus_.startTemplate("logind", "{}", "org.freedesktop.login1"));
    app->settings.recStopShutdown = true;
    recordByTimer();
    w->deck.recorder.recStopCommand(RecordStop::now);
    // 1500 ms of ticks move the clock fifteen half-minutes, well past the timer's end, yet a hand
    // stop must arm nothing.
    runFor(1500);
    EXPECT_FALSE(w->deck.recorder.recording());
    EXPECT_FALSE(countdownShowing());
    EXPECT_TRUE(calls().empty());
}

TEST_F(AutomaticPowerOff, ARefusalIsSaidInWordsWithEveryTapeSavedAndTheBusErrorLogged)
{
    ASSERT_TRUE(bus_.startTemplate("logind", "{}", "org.freedesktop.login1"));
    ASSERT_TRUE(refusePowerOff("org.freedesktop.DBus.Error.AccessDenied", "Not now."));
    app->errorLog = ErrorLog(dir.file("errorLog.txt"));

    app->settings.recStopShutdown = true;
    recordByTimer();
    EXPECT_TRUE(runUntil([&] { return !w->messages.empty(); }));
    // AccessDenied must give the noPermission wording as the only message shown.
    EXPECT_EQ(w->messages, (std::vector<std::string>{powerFailureMessage(PowerFailure::noPermission)}));
    expectTapeSaved();
    EXPECT_NE(test::readFile(dir.file("Tavisto.ini")).find("RecStopShutdown=True"), std::string::npos)
        << "the settings were saved before the request";
    // The log line joins the method, the bus error name and its text with colons.
    EXPECT_NE(test::readFile(dir.file("errorLog.txt")).find("PowerOff: org.freedesktop.DBus.Error.AccessDenied: Not now."),
              std::string::npos);
}

TEST_F(PowerRequest, EachSwitchCallsItsLogindMethodWithoutInteraction)
{
    ASSERT_TRUE(bus_.startTemplate("logind", "{}", "org.freedesktop.login1"));
    Settings settings;
    EXPECT_EQ(requestPower(powerActionOf(settings)).failure, PowerFailure::none);
    settings.useSuspend = true;
    EXPECT_EQ(requestPower(powerActionOf(settings)).failure, PowerFailure::none);
    // With both useSuspend and useHibernate set, the request must be Hibernate.
    settings.useHibernate = true;  // wins over standby
    EXPECT_EQ(requestPower(powerActionOf(settings)).failure, PowerFailure::none);
    EXPECT_EQ(calls(), (std::vector<std::string>{"PowerOff(false)", "Suspend(false)", "Hibernate(false)"}));
}

TEST_F(PowerRequest, EachRefusalOfLogindIsToldByItsCauseWithTheBusErrorKept)
{
    ASSERT_TRUE(bus_.startTemplate("logind", "{}", "org.freedesktop.login1"));
    // The two authorization errors must map to noPermission, and the other two to refused.
    const struct {
        const char* name;
        PowerFailure failure;
    } cases[] = {
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", PowerFailure::noPermission},
        {"org.freedesktop.DBus.Error.AccessDenied", PowerFailure::noPermission},
        {"org.freedesktop.login1.OperationInProgress", PowerFailure::refused},
        {"org.freedesktop.DBus.Error.Failed", PowerFailure::refused},
    };
    for (const auto& c : cases) {
        // PowerOff is installed again each round, so the next request meets that round's error.
        ASSERT_TRUE(refusePowerOff(c.name, "Refused by the test."));
        const PowerResult result = requestPower(PowerAction::powerOff);
        EXPECT_EQ(result.failure, c.failure) << c.name;
        EXPECT_NE(result.detail.find(std::string(c.name) + ": Refused by the test."), std::string::npos)
            << result.detail;
    }
}

TEST(PowerRequestWithoutLogind, NoBusOrNoLogindOnItIsANoLoginManager)
{
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    EXPECT_EQ(requestPower(PowerAction::suspend).failure, PowerFailure::noLoginManager) << "a bus without logind";

    // The system bus address points at a missing path for one request only, and is set back before
    // the checks.
    const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string kept = before ? before : "";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tavisto-test-bus", 1);
    const PowerResult result = requestPower(PowerAction::powerOff);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", kept.c_str(), 1);
    EXPECT_EQ(result.failure, PowerFailure::noLoginManager) << "no bus at all";
    EXPECT_FALSE(result.detail.empty());
}

TEST(PowerFailureMessage, EachCauseSaysInJapaneseWhatFailedAndWhatToDo)
{
    std::set<std::string> seen;
    for (const PowerFailure f : {PowerFailure::noPermission, PowerFailure::noLoginManager, PowerFailure::refused}) {
        const std::string text = powerFailureMessage(f);
        EXPECT_EQ(text.rfind("電源を落とすのに失敗しました。", 0), 0u) << text;
        EXPECT_NE(text.find("手動で電源を落としてください"), std::string::npos) << text;
        EXPECT_EQ(text.find("org.freedesktop"), std::string::npos) << text;
        // insert returns false for a text already seen, which would mean two causes share their
        // words.
        EXPECT_TRUE(seen.insert(text).second) << "each cause has its own words";
    }
    EXPECT_EQ(powerFailureMessage(PowerFailure::none), "");
}

}  // namespace
}  // namespace tavisto
