// The keypad through the desktop portal's global shortcuts, against a fake
// portal (fakePortal.py) on a session bus of the test's own.

#include "qtApp.h"
#include "support/tempDir.h"
#include "ui/window/frmMain.h"
#include "ui/desktop/keyHookLink.h"
#include "ui/desktop/portalShortcuts.h"
#include "ui/program/tavistoApp.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tavisto {
namespace {

// The interface of the fake portal's control methods, which the test calls on the portal's own
// service and object path.
const QString kControl = QStringLiteral("org.tavisto.test.FakePortal");

using test::settle;

class PortalWindow : public frmMain {
public:
    explicit PortalWindow(TavistoApp& app) : frmMain(app)
    {
        commands->define(CommandId::PlayStart, [this] { ++starts; });
    }
    int starts = 0;
    void speakText(const std::string&) override {}
};

// Each test gets its own dbus-daemon from SetUp. startPortal then brings up the fake portal and
// the app on it, and TearDown takes them down in the reverse order.
class PortalKeypad : public ::testing::Test {
protected:
    test::TempDir dir;
    QProcess daemon;
    QProcess portal;
    QString address;
    QString connectionName = QStringLiteral("portal-test");
    std::unique_ptr<TavistoApp> app;

    void SetUp() override
    {
        test::ensureApplication();
        QApplication::setQuitOnLastWindowClosed(false);
        // --print-address=1 writes the bus address to stdout, where readLine picks it up. --nofork
        // keeps the daemon a child process, so kill ends it.
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForReadyRead(10000)) << "dbus-daemon did not start";
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }

    void TearDown() override
    {
        // The app, and with it its KeypadLink, is destroyed while the connection, portal and bus
        // are still up.
        app.reset();
        // Dropping the named connection lets the next test connect under the same name to its own
        // new bus address.
        QDBusConnection::disconnectFromBus(connectionName);
        portal.kill();
        portal.waitForFinished();
        daemon.kill();
        daemon.waitForFinished();
    }

    QDBusConnection bus() const { return QDBusConnection(connectionName); }

    void startPortal(const QStringList& options)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The fake portal inherits the test's environment but is pointed at the private bus.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        portal.setProcessEnvironment(env);
        portal.setProcessChannelMode(QProcess::ForwardedChannels);
        portal.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TAVISTO_FAKE_PORTAL)} + options);
        // bus() later looks up this same connection by connectionName.
        QDBusConnection c = QDBusConnection::connectToBus(address, connectionName);
        ASSERT_TRUE(c.isConnected());
        // A KeypadLink built before the portal owns its well-known name would find no portal, so
        // the app is created only after the name is registered.
        ASSERT_TRUE(settle([&] { return c.interface()->isServiceRegistered("org.freedesktop.portal.Desktop").value(); }))
            << "the fake portal did not come up";
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        app->settings.useKeyHook = true;
        DesktopSession wayland;
        wayland.wayland = true;
        // A Wayland session with a portal that is present leads the link to the portal way.
        app->keypad = std::make_unique<KeypadLink>(app->voice, app->settings, app->windows, wayland, c);
    }

    QDBusMessage control(const QString& method, const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                        kControl, method);
        m.setArguments(args);
        // A blocking call on the private connection. An error comes back as an error message
        // rather than a reply.
        return bus().call(m);
    }

    bool press(int digit, bool released)
    {
        // True only for a reply whose first argument is true. An error reply or a false answer
        // counts as a press that did not reach a bound shortcut, which is what the test expects
        // once the session is closed.
        const QDBusMessage r = control("Press", {PortalShortcuts::shortcutId(digit), released});
        return r.type() == QDBusMessage::ReplyMessage && r.arguments().value(0).toBool();
    }

    // (id, description, preferred trigger) of what the portal holds bound.
    std::vector<std::tuple<std::string, std::string, std::string>> bound()
    {
        std::vector<std::tuple<std::string, std::string, std::string>> out;
        const QDBusMessage r = control("Bound");
        if (r.type() != QDBusMessage::ReplyMessage) {
            return out;
        }
        // The Bound reply is one array of structures, each holding three strings read in order.
        const QDBusArgument arg = r.arguments().at(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString id, description, trigger;
            arg.beginStructure();
            arg >> id >> description >> trigger;
            arg.endStructure();
            out.emplace_back(id.toStdString(), description.toStdString(), trigger.toStdString());
        }
        arg.endArray();
        return out;
    }
};

TEST_F(PortalKeypad, TheTenKeysAreBoundAndReachTheWindowActivatedLastAsPressAndRelease)
{
    startPortal({});
    auto* first = new PortalWindow(*app);
    auto* second = new PortalWindow(*app);
    first->takeKeyHook();
    second->takeKeyHook();
    KeypadLink& link = *app->keypad;
    // Binding answers asynchronously, so the test waits for the bound state.
    ASSERT_TRUE(settle([&] { return link.portalState() == PortalState::bound; })) << "no binding";
    EXPECT_EQ(link.way(), KeypadWay::portal);
    EXPECT_NE(link.wayText().find("グローバルショートカットで動作"), std::string::npos) << link.wayText();
    const auto keys = bound();
    // The list is expected in digit order, so keys[2] is keypad 2 with its description and its
    // preferred KP_2 trigger.
    EXPECT_EQ(keys[2], std::make_tuple(std::string("keypad-2"), std::string("Tavisto テンキー 2 再生開始"), std::string("KP_2")));
    EXPECT_EQ(std::get<2>(keys[9]), "KP_9");
    EXPECT_EQ(std::get<1>(keys[4]), "Tavisto テンキー 4");

    // Keypad 5 holds the acceleration while it is down.
    ASSERT_TRUE(press(5, false));
    // settle returns whether the condition came true within its time limit.
    EXPECT_TRUE(settle([&] { return second->deck.player.accelerating(); }));
    ASSERT_TRUE(press(5, true));
    EXPECT_TRUE(settle([&] { return !second->deck.player.accelerating(); }));
    // The first window never starts accelerating, because the second one was activated last.
    EXPECT_FALSE(first->deck.player.accelerating());

    first->takeKeyHook();
    ASSERT_TRUE(press(2, false));
    ASSERT_TRUE(press(2, true));
    EXPECT_TRUE(settle([&] { return first->starts == 1; }));
    EXPECT_EQ(second->starts, 0);

    // Switched off: the session ends and the keys belong to the focused program again.
    app->settings.useKeyHook = false;
    second->takeKeyHook();
    // ClosedSessions lists the sessions the fake portal has seen closed. A non-empty list means
    // switching the setting off ended the session.
    EXPECT_TRUE(settle([&] { return !control("ClosedSessions").arguments().value(0).toStringList().isEmpty(); }));
    EXPECT_NE(link.portalState(), PortalState::bound);
    EXPECT_FALSE(press(2, false));
    // And on again: a new session is bound.
    app->settings.useKeyHook = true;
    second->takeKeyHook();
    ASSERT_TRUE(settle([&] { return link.portalState() == PortalState::bound; }));
    // The new session binds all ten keys again.
    EXPECT_EQ(bound().size(), 10u);
    ASSERT_TRUE(press(2, false));
    EXPECT_TRUE(settle([&] { return second->starts == 1; }));

    delete first;
    delete second;
}

// Without the portal's shortcuts the keys come as `tavisto --key`, and the
// settings dialog says so.
struct Fallback {
    // option is passed to the fake portal, and said is the text expected in wayText.
    const char* option;
    const char* said;
};

// Lets gtest print a parameter by its portal option.
void PrintTo(const Fallback& f, std::ostream* os)
{
    *os << f.option;
}

class PortalFallback : public PortalKeypad, public ::testing::WithParamInterface<Fallback> {};

TEST_P(PortalFallback, KeysComeByTheCommandAndTheDialogSaysSo)
{
    startPortal({QString::fromLatin1(GetParam().option)});
    auto* window = new PortalWindow(*app);
    window->takeKeyHook();
    KeypadLink& link = *app->keypad;
    // wayText can change once the portal answers, so the test waits for the expected wording.
    EXPECT_TRUE(settle([&] { return link.wayText().find(GetParam().said) != std::string::npos; })) << link.wayText();
    EXPECT_EQ(link.way(), KeypadWay::command);
    EXPECT_TRUE(bound().empty());
    // A key arriving by the command goes straight to the window; no waiting is needed before
    // starts is checked.
    link.keyArrived(2, false);
    EXPECT_EQ(window->starts, 1);
    delete window;
}

INSTANTIATE_TEST_SUITE_P(
    Portals, PortalFallback,
    ::testing::Values(Fallback{"--absent", "デスクトップのキーボードショートカットにテンキーと tavisto --key"},
                      Fallback{"--refuse", "グローバルショートカットが許可されなかったため、"}),
    [](const ::testing::TestParamInfo<Fallback>& p) { return std::string(p.param.option + 2); });

}  // namespace
}  // namespace tavisto
