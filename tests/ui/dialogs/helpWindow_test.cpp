#include "ui/commands/commandId.h"
#include "ui/dialogs/frmHelp.h"
#include "ui/window/frmMain.h"
#include "ui/commands/mainCommands.h"
#include "ui/program/tavistoApp.h"

#include "support/tempDir.h"
#include "qtApp.h"
#include "scriptedWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavisto {
namespace {

class HelpWindowTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    test::ScriptedWindow* w = nullptr;

    void SetUp() override
    {
        test::ensureApplication();
        QApplication::setQuitOnLastWindowClosed(false);
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        app->helpPath = TAVISTO_HELP_FOLDER;
        w = new test::ScriptedWindow(*app);
        app->windows.setRecordable(w);
        app->windows.setCurrent(w);
    }

    void TearDown() override
    {
        for (frmMain* each : std::vector<frmMain*>(app->windows.all())) {
            delete each;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QString shownTopic(const frmHelp* help)
    {
        const auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
        return browser ? QFileInfo(browser->source().toLocalFile()).fileName() : QString();
    }

    bool heard(const std::string& text) const
    {
        return std::find(w->spoken.begin(), w->spoken.end(), text) != w->spoken.end();
    }
};

// F1 pressed on the focused control of a dialog opens that dialog's page in
// a help window of the dialog, which the modal dialog does not block, and
// the page's title is heard; the dialog stays open behind it.
TEST_F(HelpWindowTest, F1InADialogOpensItsTopicWhereTheKeyboardCanReachIt)
{
    const struct {
        CommandId command;
        const char* topic;
        const char* title;
    } cases[] = {
        {CommandId::Format, "recordingFormat.htm", "フォーマット（録音フォーマット）"},
        {CommandId::OtherSetting, "otherSettings.htm", "その他の設定"},
        {CommandId::Timer, "timerRecording.htm", "簡単タイマー"},
        {CommandId::ExtendedSetting, "extendedSettings.htm", "高度な設定"},
    };
    for (const auto& c : cases) {
        w->spoken.clear();
        QString topic;
        bool reachable = false;
        bool dialogStillOpen = false;
        test::whenShown([&](QWidget* dialog) {
            QWidget* focused = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(focused, Qt::Key_F1);
            auto* help = dialog->findChild<frmHelp*>();
            if (help) {
                topic = shownTopic(help);
                // A window of the modal dialog is the only kind it does not block.
                reachable = help->isVisible() && help->parentWidget() == dialog;
            }
            dialogStillOpen = dialog->isVisible();
            dialog->close();
        });
        w->commands->run(c.command);
        EXPECT_EQ(topic.toStdString(), c.topic);
        EXPECT_TRUE(reachable) << c.topic;
        EXPECT_TRUE(dialogStillOpen) << c.topic;
        EXPECT_TRUE(heard(c.title)) << c.topic;
    }
}

// The help button of a dialog that has one opens the same page as F1.
TEST_F(HelpWindowTest, AHelpButtonOpensTheSamePageAsF1)
{
    QString topic;
    test::whenShown([&](QWidget* dialog) {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (b->objectName() == QLatin1String("cmdHelp")) {
                b->click();
            }
        }
        if (auto* help = dialog->findChild<frmHelp*>()) {
            topic = shownTopic(help);
        }
        dialog->close();
    });
    w->commands->run(CommandId::ExtTimer);
    EXPECT_EQ(topic.toStdString(), "extendedTimerRecording.htm");
}

// Tab reaches the first link of the contents and it is heard with the word
// for a link; Enter follows it and the new page's title is heard; Shift+Tab
// from there comes back to a link as well.
TEST_F(HelpWindowTest, ALinkReachedWithTabIsHeardAsALinkAndEnterFollowsIt)
{
    w->commands->run(CommandId::ShowHelp);
    auto* help = w->findChild<frmHelp*>();
    ASSERT_NE(help, nullptr);
    auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(shownTopic(help).toStdString(), "Abstruct.htm");
    EXPECT_TRUE(heard("Tavisto ヘルプ 目次"));

    w->spoken.clear();
    QTest::keyClick(browser, Qt::Key_Tab);
    ASSERT_FALSE(w->spoken.empty());
    EXPECT_EQ(w->spoken.back(), "ヘルプウインドウとバージョン情報 リンク");

    QTest::keyClick(browser, Qt::Key_Return);
    EXPECT_EQ(shownTopic(help).toStdString(), "helpWindow.htm");
    EXPECT_EQ(w->spoken.back(), "ヘルプウインドウとバージョン情報");

    w->spoken.clear();
    QTest::keyClick(browser, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_FALSE(w->spoken.empty());
    EXPECT_EQ(w->spoken.back(), "目次に戻る リンク");
    QTest::keyClick(browser, Qt::Key_Enter);
    EXPECT_EQ(shownTopic(help).toStdString(), "Abstruct.htm");
}

}  // namespace
}  // namespace tavisto
