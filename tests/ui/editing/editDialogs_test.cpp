// The fade and blank dialogs: their settings, the check of the time, what
// they hand the command, and what a screen reader hears.
#include "ui/editing/frmFadeInOut.h"
#include "ui/editing/frmInsertBlank.h"

#include "support/recordingMessagePort.h"
#include "support/recordingSpeechPort.h"
#include "support/tempDir.h"
#include "qtApp.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavisto {
namespace {

// One row of the table both dialogs are checked against: how to build the dialog, and the texts,
// settings keys and values it is expected to show, store and hand over.
struct DialogCase {
    const char* what;
    // Builds the dialog on the test's speech and message ports; the ini pointer may be null, as
    // the accessibility test passes it.
    std::function<std::unique_ptr<EditTimeDialog>(SpeechPort&, MessagePort&, IniFile*)> make;
    const char* caption;
    const char* defaultTime;
    const char* section;
    const char* secondKey;
    const char* notNumber;
    const char* spokenTime;
    const char* typed;      // a valid time
    // The fade row expects 2 for the typed 2.5 while the blank row expects 2.5 unchanged.
    double handedOver;      // what the command gets for it
};

class EditDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    test::TempDir dir;
    test::RecordingSpeechPort speech;
    test::RecordingMessagePort messages;

    // Returned fresh on each call; every test loops over both rows, so each check runs once for
    // the fade dialog and once for the blank one.
    static std::vector<DialogCase> cases()
    {
        return {
            {"fade",
             [](SpeechPort& s, MessagePort& m, IniFile* i) { return std::make_unique<frmFadeInOut>(s, m, i); },
             "フェードイン・アウト", "10", "FadeInOut", "IsFadeOut", "フェードイン・アウトの時間が数字ではありません。",
             "フェードイン・アウトの時間 ", "2.5", 2},
            {"blank",
             [](SpeechPort& s, MessagePort& m, IniFile* i) { return std::make_unique<frmInsertBlank>(s, m, i); },
             "ブランク挿入", "4", "InsertBlank", "AtEnd", "ブランクの時間が数字ではありません。", "ブランクの時間 ", "2.5",
             2.5},
        };
    }
};

TEST_F(EditDialogs, OkChecksTheTimeSavesTheChoiceAndHandsItToTheCommand)
{
    for (const DialogCase& c : cases()) {
        SCOPED_TRACE(c.what);
        // A separate ini file per dialog, so the second row never reads what the first one stored.
        IniFile ini(dir.file(std::string(c.what) + ".ini"));
        auto dialog = c.make(speech, messages, &ini);
        EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(dialog->txtTime->text().toStdString(), c.defaultTime);
        EXPECT_TRUE(dialog->optFirst->isChecked());
        int runs = 0;
        bool second = false;
        double seconds = -1;
        dialog->setCommand([&](bool s, double t) {
            ++runs;
            second = s;
            seconds = t;
            return true;
        });
        dialog->show();
        // A time that is not a number must keep the dialog open, run nothing and show exactly one
        // message.
        dialog->txtTime->setText(QStringLiteral("abc"));
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.notNumber);

        dialog->optSecond->setChecked(true);
        dialog->txtTime->setText(QString::fromUtf8(c.typed));
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(second);
        EXPECT_EQ(seconds, c.handedOver);
        EXPECT_FALSE(dialog->isVisible());
        // The ini keeps the text as typed, not the number handed over, so the fade row still reads
        // back "2.5".
        EXPECT_EQ(ini.getValue(c.section, "Time").value_or(""), c.typed);
        EXPECT_EQ(ini.getValue(c.section, c.secondKey).value_or(""), "True");

        // The next start of the program finds them again.
        auto again = c.make(speech, messages, &ini);
        // A second dialog built on the same ini starts with the saved option and time.
        EXPECT_TRUE(again->optSecond->isChecked());
        EXPECT_EQ(again->txtTime->text().toStdString(), c.typed);
        // Cleared so the next row's check for exactly one message holds.
        messages.shown.clear();
    }
}

TEST_F(EditDialogs, CancelRunsNothingAndSavesNothing)
{
    for (const DialogCase& c : cases()) {
        SCOPED_TRACE(c.what);
        IniFile ini(dir.file(std::string("cancel-") + c.what + ".ini"));
        auto dialog = c.make(speech, messages, &ini);
        bool ran = false;
        dialog->setCommand([&](bool, double) { return ran = true; });
        dialog->show();
        dialog->txtTime->setText(QStringLiteral("3"));
        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        EXPECT_FALSE(ran);
        EXPECT_FALSE(dialog->isVisible());
        // Cancel writes no Time key at all, so the value is absent rather than empty.
        EXPECT_FALSE(ini.getValue(c.section, "Time").has_value());
    }
}

TEST_F(EditDialogs, TheTimeBoxSpeaksItsNameValueAndUnitAndEveryControlHasAName)
{
    for (const DialogCase& c : cases()) {
        SCOPED_TRACE(c.what);
        auto dialog = c.make(speech, messages, nullptr);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        speech.focusSpoken.clear();
        // Focusing the option first makes the move to the time box a real focus change, which is
        // what produces the spoken text.
        dialog->optFirst->setFocus();
        dialog->txtTime->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(speech.focusSpoken.empty());
        // The spoken text is the caption from the table, then the default time, then the unit of
        // seconds; for the blank row that is its caption followed by 4 and the unit.
        EXPECT_EQ(speech.focusSpoken.back(), std::string(c.spokenTime) + c.defaultTime + "秒");
        EXPECT_EQ(dialog->txtTime->selectedText().toStdString(), c.defaultTime);
        // Only controls that can take focus and are shown must carry an accessible name; labels
        // and hidden widgets are skipped.
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (w->focusPolicy() != Qt::NoFocus && w->isVisible()) {
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
            }
        }
        dialog->hide();
    }
}

TEST_F(EditDialogs, TheFadeDialogTakesOneSongOnly)
{
    // Zero and one selected songs both let the dialog open without a message; only two or more are
    // refused, with one message.
    EXPECT_TRUE(frmFadeInOut::mayOpen(0, messages));
    EXPECT_TRUE(frmFadeInOut::mayOpen(1, messages));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(frmFadeInOut::mayOpen(2, messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "複数の曲が選択されています。一つだけ選択してください。");
}

}  // namespace
}  // namespace tavisto
