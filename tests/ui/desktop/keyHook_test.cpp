// The keypad caught anywhere on an X display reaches the window activated
// last; run under its own X server (xvfb-run) with xdotool typing.

#include "ui/window/frmMain.h"
#include "ui/desktop/keyHookLink.h"
#include "ui/program/tavistoApp.h"

#include "support/tempDir.h"
#include "qtApp.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tavisto {
namespace {

class KeypadWindow : public frmMain {
public:
    explicit KeypadWindow(TavistoApp& app) : frmMain(app)
    {
        commands->define(CommandId::PlayStart, [this] { ++starts; });
    }
    int starts = 0;
    void speakText(const std::string&) override {}
};

bool typeKeys(const QStringList& keys)
{
    QStringList args{QStringLiteral("key")};
    args += keys;
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Lets the posted keys arrive; gives up after a while rather than hang.
void settle(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(20);
    }
}

TEST(KeyHookTest, KeypadDrivesTheLastActivatedWindowOnlyWhileTheSettingIsOn)
{
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no X display";
    }
    test::ensureApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    test::TempDir dir;
    auto app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
    app->voice.setReaderSetting(readerNone);
    app->settings.useKeyHook = true;
    // An X11 session, whatever desktop the test runs from.
    DesktopSession x11;
    x11.x11 = true;
    app->keypad = std::make_unique<KeypadLink>(app->voice, app->settings, app->windows, x11, QDBusConnection(QString()));
    EXPECT_EQ(app->keypad->way(), KeypadWay::x11Grab);
    auto* first = new KeypadWindow(*app);
    auto* second = new KeypadWindow(*app);
    second->show();
    auto* box = new QLineEdit(second->centralWidget());
    box->show();
    box->setFocus();
    QTest::qWait(200);

    first->takeKeyHook();
    second->takeKeyHook();
    ASSERT_TRUE(typeKeys({QStringLiteral("Num_Lock")}));
    ASSERT_TRUE(typeKeys({QStringLiteral("KP_2")}));
    settle([&] { return second->starts > 0; });
    EXPECT_EQ(second->starts, 1);
    EXPECT_EQ(first->starts, 0);

    first->takeKeyHook();
    ASSERT_TRUE(typeKeys({QStringLiteral("KP_2")}));
    settle([&] { return first->starts > 0; });
    EXPECT_EQ(first->starts, 1);
    EXPECT_EQ(second->starts, 1);
    EXPECT_EQ(box->text().toStdString(), "");

    // Off: activation releases the keypad to the focused program.
    app->settings.useKeyHook = false;
    second->takeKeyHook();
    ASSERT_TRUE(typeKeys({QStringLiteral("KP_2")}));
    settle([&] { return !box->text().isEmpty(); });
    EXPECT_EQ(box->text().toStdString(), "2");
    // The focused window got the key as its own keypad 2, the other nothing.
    EXPECT_EQ(second->starts, 2);
    EXPECT_EQ(first->starts, 1);

    delete first;
    delete second;
}

}  // namespace
}  // namespace tavisto
