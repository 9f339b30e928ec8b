// The power-off countdown, and the power requests against a mock logind on a
// private system bus.

#include "privateSystemBus.h"
#include "qtApp.h"
#include "support/recordingSpeechPort.h"
#include "ui/frmShutdown.h"
#include "ui/powerRequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavisto {
namespace {

// A clock lambda returning now drives the form. The queued lambdas run inside the first
// armShutdown, which a click cancels, while the second run, with the clock moved from 2000 to
// 2030, must run out.
TEST(Countdown, RunsOutAfterThirtySecondsUnlessCancelled)
{
    test::ensureApplication();
    test::RecordingSpeechPort speech;
    double now = 1000;
    frmShutdown countdown(speech, [&now] { return now; });

    // Cancelled while seconds remain.
    QTimer::singleShot(0, &countdown, [&] {
        now = 1000.5;
        countdown.Timer1->start(1);
    });
    QTimer::singleShot(100, &countdown, [&] {
        // However late the ticks come on a loaded machine.
        for (int i = 0; i < 500 && countdown.lblCountDown->text() == "あと30秒で電源を落とします"; ++i) {
            QTest::qWait(10);
        }
        EXPECT_EQ(countdown.lblCountDown->text(), "あと29秒で電源を落とします");
        countdown.cmdCancel->click();
    });
    EXPECT_FALSE(countdown.armShutdown());
    ASSERT_FALSE(speech.spoken.empty());
    // rfind from position 0 matches only at the start of the first spoken text.
    EXPECT_EQ(speech.spoken.front().rfind("あと30秒で電源を落とします", 0), 0u) << "the countdown is heard";

    // Left alone it runs out.
    now = 2000;
    QTimer::singleShot(0, &countdown, [&] { now = 2030; });
    EXPECT_TRUE(countdown.armShutdown());
}

class PowerRequest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus_.ok()) << "dbus-daemon did not start"; }

    // The logind methods the mock was called with, in order.
    std::vector<std::string> calls()
    {
        // Each call opens a connection named power-test and drops it at the end. If the mock does
        // not answer, the list is empty.
        QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), "power-test");
        QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                        "org.freedesktop.DBus.Mock", "GetCalls");
        const QDBusMessage reply = c.call(m);
        std::vector<std::string> names;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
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
                    // Only the power methods are kept, each shown with logind's interactive flag,
                    // its first argument, as true or false.
                    names.push_back(method.toStdString() + "(" + (args.value(0).toBool() ? "true" : "false") + ")");
                }
            }
            arg.endArray();
        }
        QDBusConnection::disconnectFromBus("power-test");
        return names;
    }

    test::PrivateSystemBus bus_;
};

TEST_F(PowerRequest, EachSwitchCallsItsLogindMethodWithoutInteraction)
{
    ASSERT_TRUE(bus_.startTemplate("logind", "{}", "org.freedesktop.login1"));
    Settings settings;
    // Default settings request PowerOff, and the test counts an empty returned string as success.
    EXPECT_EQ(requestPower(powerActionOf(settings)), "");
    settings.useSuspend = true;
    EXPECT_EQ(requestPower(powerActionOf(settings)), "");
    // With both useSuspend and useHibernate set, the request must be Hibernate.
    settings.useHibernate = true;  // wins over standby
    EXPECT_EQ(requestPower(powerActionOf(settings)), "");
    EXPECT_EQ(calls(), (std::vector<std::string>{"PowerOff(false)", "Suspend(false)", "Hibernate(false)"}));
}

TEST_F(PowerRequest, ARefusalComesBackWithLogindsError)
{
    ASSERT_TRUE(bus_.startTemplate("logind", "{}", "org.freedesktop.login1"));
    QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), "power-refuse");
    QDBusMessage add = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                      "org.freedesktop.DBus.Mock", "AddMethod");
    // The mock's PowerOff becomes a one-boolean method that raises
    // InteractiveAuthorizationRequired, and the test stops if the mock refuses it.
    add << QString("org.freedesktop.login1.Manager") << QString("PowerOff") << QString("b") << QString("")
        << QString("raise dbus.exceptions.DBusException('Interactive authentication required.', "
                   "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')");
    ASSERT_EQ(c.call(add).type(), QDBusMessage::ReplyMessage);
    QDBusConnection::disconnectFromBus("power-refuse");

    const std::string error = requestPower(PowerAction::powerOff);
    // The returned text must carry the bus error's name.
    EXPECT_NE(error.find("InteractiveAuthorizationRequired"), std::string::npos) << error;
}

TEST_F(PowerRequest, ABusWithoutLogindIsAnError)
{
    // No logind template was started on this bus, so the suspend request must come back with some
    // text.
    EXPECT_FALSE(requestPower(PowerAction::suspend).empty());
}

}  // namespace
}  // namespace tavisto
