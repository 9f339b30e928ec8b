/*
 * Tests the dialogs against a recording speech port, which keeps each spoken string in spoken.
 * Before each modal exec, a test registers a callback with whenShown that receives the shown
 * dialog, reads what it needs and closes it with a key or a click. Values captured inside the
 * callback are checked once exec returns. The tests cover the message box's buttons, keys, width
 * and speech; the input box, progress, about, reader and folder dialogs; accessible names on every
 * focusable control; and the Japanese translation of Qt's own dialogs.
 */
#include "ui/dialogs/frmAbout.h"
#include "ui/editing/frmEditSongNames.h"
#include "ui/dialogs/frmFolder.h"
#include "ui/dialogs/frmInputBox.h"
#include "ui/export/frmMP3.h"
#include "ui/dialogs/frmMsgBox.h"
#include "ui/dialogs/frmProgress.h"
#include "ui/settings/frmReader.h"
#include "ui/program/qtTranslations.h"
#include "ui/speech/voice.h"

#include "support/recordingMessagePort.h"
#include "support/recordingSpeechPort.h"
#include "support/tempDir.h"
#include "qtApp.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace tavisto {
namespace {

using test::whenShown;

class DialogTest : public ::testing::Test {
protected:
    // One QApplication serves the whole suite.
    static void SetUpTestSuite() { test::ensureApplication(); }
    test::RecordingSpeechPort speech;
};

struct BoxCase {
    int style;
    const char* expectedFocus;  // object name of the focused button
    const char* spokenTail;     // what follows the text and a full-width space
};

TEST_F(DialogTest, ButtonsDefaultsAndSpokenKeysFollowTheStyle)
{
    // Styles 3, 3 + 256 and 3 + 512 differ only in the button that takes the focus: Yes, No and
    // Cancel. The spoken line names Enter for that button and a letter for the others.
    const BoxCase cases[] = {
        {0, "cmdOK", "　エンターはOK"},
        {1, "cmdOK", "　エンターはOK　エスケープは　キャンセル"},
        {273, "cmdCancel", "　O はOK　エスケープは　キャンセル"},
        {3, "cmdYes", "　エンターは　はい　N は　いいえ　エスケープは　キャンセル"},
        {3 + 256, "cmdNo", "　Y は　はい　エンターは　いいえ　エスケープは　キャンセル"},
        {3 + 512, "cmdCancel", "　Y は　はい　N は　いいえ　エスケープは　キャンセル"},
        {4 + 48, "cmdYes", "　エンターは　はい　N は　いいえ"},
        {4 + 256, "cmdNo", "　Y は　はい　エンターは　いいえ"},
        {2, "cmdOK", "　エンターはOK　エスケープは　キャンセル"},  // unknown buttons: OK and Cancel
    };
    // Each case gets a new box and a cleared recording, so exactly one utterance is expected per
    // exec.
    for (const BoxCase& c : cases) {
        speech.spoken.clear();
        frmMsgBox box(speech);
        QString focused;
        whenShown([&](QWidget* w) {
            // The focus is read before Return is pressed, because pressing it closes the box.
            focused = w->focusWidget() ? w->focusWidget()->objectName() : QString();
            QTest::keyClick(w, Qt::Key_Return);
        });
        box.exec(QStringLiteral("消しますか？"), c.style, QString());
        EXPECT_EQ(focused.toStdString(), c.expectedFocus) << c.style;
        ASSERT_EQ(speech.spoken.size(), 1u) << c.style;
        // The text and its key list are joined by a full-width space.
        EXPECT_EQ(speech.spoken[0], std::string("消しますか？　") + c.spokenTail) << c.style;
    }
}

TEST_F(DialogTest, Style273ShowsTheStopIconInDoubleSizeAndEnterCancels)
{
    frmMsgBox box(speech);
    // The reference size comes from the application font for the label, not from the label itself,
    // whose font the box may change.
    const qreal normal = QApplication::font(box.Label1).pointSizeF();
    // Each flag starts at the opposite of its expected value, so the test fails if the callback
    // never runs.
    bool okShown = false, cancelShown = false, yesShown = true, iconShown = false, warningShown = true;
    qreal size = 0;
    whenShown([&](QWidget* w) {
        okShown = box.cmdOK->isVisible();
        cancelShown = box.cmdCancel->isVisible();
        yesShown = box.cmdYes->isVisible();
        iconShown = box.imgCritical->isVisible();
        warningShown = box.imgExclamation->isVisible();
        size = box.Label1->font().pointSizeF();
        // The keypad Enter key answers Cancel here, because style 273 puts the focus on Cancel.
        QTest::keyClick(w, Qt::Key_Enter);
    });
    EXPECT_EQ(box.exec(QStringLiteral("ファイルを削除します"), 273, QString()), vbCancel);
    EXPECT_TRUE(okShown && cancelShown && iconShown);
    EXPECT_FALSE(yesShown || warningShown);
    EXPECT_DOUBLE_EQ(size, normal * 2);
    // An empty title argument leaves the title Tavisto.
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Tavisto"));
}

struct KeyCase {
    int style;
    std::vector<Qt::Key> keys;  // pressed in turn until the box closes
    int answer;
};

TEST_F(DialogTest, LetterKeysAnswerOnlyForVisibleButtons)
{
    const KeyCase cases[] = {
        {3, {Qt::Key_N}, vbNo},
        {3, {Qt::Key_Y}, vbYes},
        {3, {Qt::Key_Escape}, vbCancel},
        {4, {Qt::Key_O, Qt::Key_Escape, Qt::Key_N}, vbNo},  // no OK, no Cancel
        {0, {Qt::Key_Y, Qt::Key_Escape, Qt::Key_O}, vbOK},
        {1, {Qt::Key_N, Qt::Key_Escape}, vbCancel},
    };
    for (const KeyCase& c : cases) {
        frmMsgBox box(speech);
        whenShown([&](QWidget* w) {
            // Keys are pressed in turn while the box is still visible. For style 4, O and Escape
            // do nothing because there is no OK or Cancel button, and N answers No.
            for (Qt::Key key : c.keys) {
                if (w->isVisible()) {
                    // Keys go to the focused control, as they would from the keyboard.
                    QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, key);
                }
            }
        });
        EXPECT_EQ(box.exec(QStringLiteral("?"), c.style, QStringLiteral("確認")), c.answer) << c.style;
        // A non-empty title argument becomes the window title.
        EXPECT_EQ(box.windowTitle(), QStringLiteral("確認"));
    }
}

TEST_F(DialogTest, ALongTextWidensTheBoxAndAShortOneKeepsTheDesignWidth)
{
    auto widthFor = [&](const QString& text) {
        frmMsgBox box(speech);
        int width = 0;
        whenShown([&](QWidget* w) {
            width = w->width();
            // O answers OK, the only button of style 0, which closes the box.
            QTest::keyClick(w, Qt::Key_O);
        });
        box.exec(text, 0, QString());
        return width;
    };
    const int shortWidth = widthFor(QStringLiteral("OK"));
    // The long text is sixty repeats of one wide character.
    const int longWidth = widthFor(QString(60, QChar(0x3042)));
    // Two different short texts give the same width, so short texts keep a fixed width rather than
    // being fitted.
    EXPECT_EQ(shortWidth, widthFor(QStringLiteral("はい")));
    EXPECT_GT(longWidth, shortWidth);
}

TEST_F(DialogTest, InputBoxReturnsTheTextOrEmptyWhenCancelled)
{
    frmInputBox box(speech);
    bool cancelled = true;
    whenShown([&](QWidget*) {
        // The default text is preselected, so typing replaces it and the result is "ab", not the
        // default with "ab" added.
        EXPECT_EQ(box.Text1->selectedText(), QStringLiteral("無題"));
        QTest::keyClicks(box.Text1, QStringLiteral("ab"));
        QTest::keyClick(box.Text1, Qt::Key_Return);
    });
    EXPECT_EQ(box.exec(QStringLiteral("ラベル"), QStringLiteral("名前"), QStringLiteral("無題"), cancelled, true),
              QStringLiteral("ab"));
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(box.Text1->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("名前"));

    whenShown([&](QWidget*) { QTest::keyClick(box.Text1, Qt::Key_Escape); });
    // Escape returns an empty string and sets the cancelled flag passed by reference.
    EXPECT_EQ(box.exec(QStringLiteral("ラベル"), QString(), QStringLiteral("old"), cancelled, false), QString());
    EXPECT_TRUE(cancelled);
}

TEST_F(DialogTest, ProgressCountersAndCancel)
{
    test::RecordingMessagePort messages;
    frmProgress progress(speech, messages);
    // With a single song the counters stay empty; they appear only when there are several songs.
    progress.setSongNo(1, 1);
    EXPECT_EQ(progress.lblSongNo->text(), QString());
    EXPECT_EQ(progress.lblSongNoYomiage->text(), QString());
    progress.setSongNo(2, 5);
    EXPECT_EQ(progress.lblSongNo->text(), QStringLiteral("2 / 5"));
    // The second label holds the spoken form of the count, and the first label carries the same
    // form as its accessible name.
    EXPECT_EQ(progress.lblSongNoYomiage->text(), QStringLiteral("5分の2"));
    EXPECT_EQ(progress.lblSongNo->accessibleName(), QStringLiteral("5分の2"));

    // The operation runs once on showing, inside the bracket; cancelling
    // during it makes it fail and closes the bracket without success.
    std::vector<std::string> bracket;
    int runs = 0;
    // The first callback opens the bracket before the operation runs; the second closes it with
    // the operation's result.
    progress.setUndoBracket([&] { bracket.push_back("open"); },
                            [&](bool ok) { bracket.push_back(ok ? "close ok" : "close failed"); });
    progress.setOperation(frmProgress::importFiles, [&](frmProgress& p) {
        ++runs;
        // Clicking Cancel inside the operation sets aborted, so the operation returns false.
        p.cmdCancel->click();
        return !p.aborted();
    });
    progress.exec();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(progress.aborted());
    // After running, the operation is reset to none.
    EXPECT_EQ(progress.operation(), frmProgress::none);
    EXPECT_EQ(bracket, (std::vector<std::string>{"open", "close failed"}));
    // Cancelling shows exactly one message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "キャンセルされました");

    bracket.clear();
    // Reusing the same dialog starts fresh: the earlier abort does not carry over.
    progress.setOperation(frmProgress::transferSongs, [](frmProgress&) { return true; });
    progress.exec();
    EXPECT_FALSE(progress.aborted());
    EXPECT_EQ(bracket, (std::vector<std::string>{"open", "close ok"}));
}

TEST_F(DialogTest, AboutSpeaksItsCaptionAndVersion)
{
    frmAbout about(speech);
    int shownWidth = 0;
    whenShown([&](QWidget*) {
        shownWidth = about.width();
        about.cmdOK->click();
    });
    about.exec();
    // The caption "Tavistoについて" is not cut in the title bar: besides the
    // icon and buttons there is room for it even in a large bold font.
    QFont titleFont = about.font();
    titleFont.setBold(true);
    // The title font is made bold and 1.25 times larger. Adding 150 pixels leaves room for the
    // icon and the buttons of the title bar.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    EXPECT_GE(shownWidth, QFontMetrics(titleFont).horizontalAdvance(about.windowTitle()) + 150);
    ASSERT_EQ(speech.spoken.size(), 1u);
    // The version comes from a build-time macro joined to the literal.
    EXPECT_EQ(speech.spoken[0], "Tavistoについて Tavisto Version " TAVISTO_TEST_VERSION);
}

TEST_F(DialogTest, ReaderDialogShowsTheActiveReaderAndStoresTheChoice)
{
    Voice voice;
    voice.setReaderSetting(readerNone);
    frmReader dialog(voice);
    whenShown([&](QWidget*) {
        // With readerNone set, the first option is checked; the third option stores readerOrca.
        EXPECT_TRUE(dialog.optReader[0]->isChecked());
        EXPECT_EQ(dialog.txtCurrent->text(), QStringLiteral("現在Tavistoが読み上げに使用しているソフト： なし"));
        // The whole text is preselected.
        EXPECT_EQ(dialog.txtCurrent->selectedText(), dialog.txtCurrent->text());
        dialog.optReader[2]->setChecked(true);
        dialog.cmdOK->click();
    });
    dialog.exec();
    EXPECT_EQ(voice.readerSetting(), readerOrca);

    whenShown([&](QWidget*) {
        EXPECT_TRUE(dialog.optReader[2]->isChecked());
        dialog.optReader[4]->setChecked(true);
        // Cancel keeps the earlier choice even though another option was checked.
        dialog.cmdCancel->click();
    });
    dialog.exec();
    EXPECT_EQ(voice.readerSetting(), readerOrca);
}

TEST_F(DialogTest, FolderChooserDescendsWithAltEnter)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("a/inner"));
    std::filesystem::create_directories(dir.file("b"));
    frmFolder folder(speech);
    // setFolder returns true for a folder that exists.
    ASSERT_TRUE(folder.setFolder(QString::fromStdString(dir.path())));
    whenShown([&](QWidget*) {
        folder.Dir1->setCurrentRow(2);  // the folder itself, "..", then a, b
        // Alt+Enter moves into the selected folder without closing the dialog, so folder() now
        // reports a.
        QTest::keyClick(folder.Dir1, Qt::Key_Return, Qt::AltModifier);
        EXPECT_EQ(folder.folder().toStdString(), dir.file("a"));
        // Inside a, row 2 is inner by the same layout, and OK chooses the selected row, giving
        // a/inner.
        folder.Dir1->setCurrentRow(2);
        folder.cmdOK->click();
    });
    folder.exec();
    EXPECT_FALSE(folder.canceled());
    EXPECT_EQ(folder.chosenFolder().toStdString(), dir.file("a/inner"));

    test::RecordingSpeechPort quiet;
    frmFolder missing(quiet);
    // For the missing folder a message box appears and O closes it; its spoken text includes the
    // system's error message.
    whenShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_O); });
    EXPECT_FALSE(missing.setFolder(QString::fromStdString(dir.file("nope"))));
    ASSERT_FALSE(quiet.spoken.empty());
    EXPECT_NE(quiet.spoken[0].find("No such file or directory"), std::string::npos);
}

// A screen reader names a control by its accessible name (or its text): no
// control that can take the focus may be nameless.
TEST_F(DialogTest, EveryFocusableControlHasAName)
{
    test::RecordingMessagePort messages;
    Voice voice;
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<frmMsgBox>(speech));
    dialogs.push_back(std::make_unique<frmInputBox>(speech));
    dialogs.push_back(std::make_unique<frmFolder>(speech));
    dialogs.push_back(std::make_unique<frmProgress>(speech, messages));
    dialogs.push_back(std::make_unique<frmAbout>(speech));
    dialogs.push_back(std::make_unique<frmReader>(voice));
    dialogs.push_back(std::make_unique<frmEditSongNames>(speech));
    dialogs.push_back(std::make_unique<frmMP3>(speech));
    for (const auto& dialog : dialogs) {
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // Only scroll areas, buttons, line edits and combo boxes count as controls, and those
            // that cannot take the focus are skipped.
            const bool control = w->inherits("QAbstractScrollArea") || w->inherits("QAbstractButton") ||
                                 w->inherits("QLineEdit") || w->inherits("QComboBox");
            if (!control || w->focusPolicy() == Qt::NoFocus) {
                continue;
            }
            // Either an accessible name or a text property is enough.
            EXPECT_FALSE(w->accessibleName().isEmpty() && w->property("text").toString().isEmpty())
                << dialog->objectName().toStdString() << " " << w->metaObject()->className();
        }
    }
}

TEST_F(DialogTest, QtsOwnDialogsSpeakJapanese)
{
    // installQtTranslations returns null when Qt's Japanese translations are not installed.
    QTranslator* translator = installQtTranslations(nullptr);
    ASSERT_NE(translator, nullptr) << "qtbase_ja is not installed";
    const struct {
        const char* context;
        const char* english;
    } texts[] = {
        {"QFileDialog", "Look in:"},
        {"QFileDialog", "File &name:"},
        {"QPlatformTheme", "Cancel"},
        {"QPlatformTheme", "Save"},
    };
    for (const auto& t : texts) {
        const QString shown = QCoreApplication::translate(t.context, t.english);
        // A translation that equals the English source means no translation was found.
        EXPECT_NE(shown, QString::fromLatin1(t.english)) << t.english;
    }
    // The translator is removed and deleted so that later tests run untranslated.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace
}  // namespace tavisto
