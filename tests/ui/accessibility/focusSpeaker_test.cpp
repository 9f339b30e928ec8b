/*
 * Checks the texts composed for a control or a menu item, built from its name, a Japanese role
 * word and its value or state. Also checks what FocusSpeaker speaks as windows open, focus moves,
 * values change and menu items are highlighted. The fixture routes each text the Voice would speak
 * into a vector, so each test compares the exact sequence of utterances. A flag answers the
 * voice's orca probe, and while it is set nothing at all is expected to be spoken.
 */
#include "ui/accessibility/focusSpeaker.h"
#include "ui/dialogs/frmMsgBox.h"
#include "ui/speech/voice.h"

#include "qtApp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavisto {
namespace {

TEST(FocusTextTest, NameRoleWordAndValue)
{
    test::ensureApplication();
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* record = new QPushButton(QStringLiteral("録音開始(&R)"));
    // record's accessible name is set only after construction, further down, and it replaces the
    // caption in the expected text.
    auto* untitled = new QPushButton(QStringLiteral("閉じる(&C)"));
    auto* repeat = new QCheckBox(QStringLiteral("リピート再生(&L)"));
    repeat->setChecked(true);
    // The label is laid out but not checked itself. As the buddy of name, its caption without the
    // & marker becomes the edit's name.
    auto* label = new QLabel(QStringLiteral("曲名(&N)"));
    auto* name = new QLineEdit(QStringLiteral("朝のニュース"));
    label->setBuddy(name);
    auto* secret = new QLineEdit(QStringLiteral("秘密"));
    secret->setAccessibleName(QStringLiteral("パスワード"));
    // In password mode the value is left out of the expected text.
    secret->setEchoMode(QLineEdit::Password);
    auto* format = new QComboBox;
    format->setAccessibleName(QStringLiteral("形式"));
    format->addItems({QStringLiteral("WAV"), QStringLiteral("MP3")});
    format->setCurrentIndex(1);
    auto* folders = new QListWidget;
    folders->setAccessibleName(QStringLiteral("フォルダ"));
    folders->addItems({QStringLiteral("音楽"), QStringLiteral("録音")});
    folders->setCurrentRow(1);
    record->setAccessibleName(QStringLiteral("録音開始"));
    for (QWidget* w : std::vector<QWidget*>{record, untitled, repeat, label, name, secret, format, folders}) {
        layout->addWidget(w);
    }

    const struct {
        QWidget* widget;
        const char* said;
    } cases[] = {
        {record, "録音開始 ボタン"},
        {untitled, "閉じる(C) ボタン"},  // no accessible name: the caption without its marker
        {repeat, "リピート再生(L) チェックボックス チェック"},
        {name, "曲名(N) エディット 朝のニュース"},
        {secret, "パスワード エディット"},
        {format, "形式 コンボボックス MP3"},
        {folders, "フォルダ リスト 録音"},
    };
    // Each text is composed without the widget having focus.
    for (const auto& c : cases) {
        EXPECT_EQ(focusText(c.widget).toStdString(), c.said);
    }
}

TEST(FocusTextTest, MenuItemsSayShortcutAndState)
{
    test::ensureApplication();
    QMenu menu;
    // A submenu's action says its caption and the submenu role word.
    QMenu* history = menu.addMenu(QStringLiteral("履歴(&H)"));
    QAction* open = menu.addAction(QStringLiteral("開く(&O)..."));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* repeat = menu.addAction(QStringLiteral("リピート再生(&L)"));
    repeat->setCheckable(true);
    // "&&" is a literal ampersand, expected as a single "&".
    QAction* export_ = menu.addAction(QStringLiteral("書き出し && 終了"));
    export_->setEnabled(false);
    EXPECT_EQ(menuItemText(history->menuAction()).toStdString(), "履歴(H) サブメニュー");
    // The shortcut is appended after the caption in its text form.
    EXPECT_EQ(menuItemText(open).toStdString(), "開く(O)... Ctrl+O");
    EXPECT_EQ(menuItemText(repeat).toStdString(), "リピート再生(L) チェックなし");
    EXPECT_EQ(menuItemText(export_).toStdString(), "書き出し & 終了 使用できません");
}

// A line edit that says its own text when it gets the focus, as the
// program's controls with a focus text of their own do.
class OwnTextEdit : public QLineEdit {
public:
    // The voice is held by reference, so it must outlive the widget. In the fixture it is a
    // member, which outlives each Form built inside a test body.
    explicit OwnTextEdit(Voice& voice) : voice_(voice) {}

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // The base handler runs first, so the edit already has focus when it speaks.
        QLineEdit::focusInEvent(event);
        voice_.speakFocusText("新規テープファイルの最大曲数の文字入力 256");
    }

private:
    Voice& voice_;
};

class FocusSpeakerTest : public ::testing::Test {
protected:
    Voice voice;
    std::vector<std::string> said;
    bool orca = false;

    void SetUp() override
    {
        test::ensureApplication();
        voice.setReaderSetting(readerAutomatic);
        voice.setOrcaProbe([this] { return orca; });
        voice.setDispatcherStandIn([this](const std::string& text) { said.push_back(text); });
        voice.initSpeech();
    }

    // A dialog with a named line edit, a check box and a control that speaks
    // for itself, shown and active.
    struct Form {
        // The dialog is held by value; the widgets open() creates become its children and are
        // deleted with it.
        QDialog dialog;
        QLineEdit* name;
        QCheckBox* repeat;
        OwnTextEdit* own;
    };

    // The title is set before the dialog is shown so that the window's opening speaks it, and
    // focus ends on name.
    void open(Form& f)
    {
        f.dialog.setWindowTitle(QStringLiteral("曲名の入力"));
        auto* layout = new QVBoxLayout(&f.dialog);
        auto* label = new QLabel(QStringLiteral("曲名"));
        f.name = new QLineEdit(QStringLiteral("朝"));
        label->setBuddy(f.name);
        f.repeat = new QCheckBox(QStringLiteral("リピート再生"));
        f.own = new OwnTextEdit(voice);
        layout->addWidget(label);
        layout->addWidget(f.name);
        layout->addWidget(f.repeat);
        layout->addWidget(f.own);
        f.dialog.show();
        f.dialog.activateWindow();
        // A failed ASSERT here returns only from open(); the calling test body goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.dialog));
        f.name->setFocus();
        QTest::qWait(20);
    }
};

TEST_F(FocusSpeakerTest, TitleFocusAndValuesAreSpokenOnceEach)
{
    FocusSpeaker speaker(voice);
    Form f;
    open(f);
    // The title is a text of its own, so the focus texts after it never cut it.
    ASSERT_EQ(said, (std::vector<std::string>{"曲名の入力", "曲名 エディット 朝"}));

    // Dropped so that only the check box's texts are compared.
    said.clear();
    f.repeat->setFocus();
    QTest::qWait(20);
    // Space toggles the check. After the focus text only the new state is expected, not the whole
    // focus text again.
    QTest::keyClick(f.repeat, Qt::Key_Space);
    QTest::qWait(20);
    EXPECT_EQ(said, (std::vector<std::string>{"リピート再生 チェックボックス チェックなし", "チェック"}));

    // A control with its own focus text is not talked over.
    said.clear();
    f.own->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(said, std::vector<std::string>{"新規テープファイルの最大曲数の文字入力 256"}) << said.back();
}

TEST_F(FocusSpeakerTest, AWindowThatSpeaksAsItOpensKeepsItsTextWhole)
{
    FocusSpeaker speaker(voice);
    // The single shot runs once the modal box's event loop is running. It closes the box with
    // Return so that showMsgBox returns.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::qWait(500);  // the default button's focus and the title's wait pass
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Blocks until the box above is closed.
    showMsgBox(voice, "テープが空です", 0, "");
    // The title goes first as a text of its own; the OK button's focus is
    // part of what the box said.
    EXPECT_EQ(said, (std::vector<std::string>{"Tavisto", "テープが空です　　エンターはOK"}));
}

TEST_F(FocusSpeakerTest, MenusSayTheirTitleAndEachHighlightedItem)
{
    FocusSpeaker speaker(voice);
    QMenu menu(QStringLiteral("ファイル(&F)"));
    QAction* create = menu.addAction(QStringLiteral("新規(&N)..."));
    QAction* open = menu.addAction(QStringLiteral("開く(&O)..."));
    // The menu's title and role are said only with the first highlighted item; the next item is
    // said alone.
    menu.popup(QPoint(10, 10));
    menu.setActiveAction(create);
    QTest::qWait(20);
    menu.setActiveAction(open);
    QTest::qWait(20);
    menu.hide();
    EXPECT_EQ(said, (std::vector<std::string>{"ファイル(F) メニュー 新規(N)...", "開く(O)..."}));
}

TEST_F(FocusSpeakerTest, MenuItemsAreSaidOnceDisabledOnesTooAndAToggleSaysItsNewState)
{
    FocusSpeaker speaker(voice);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* create = file->addAction(QStringLiteral("新規(&N)..."));
    QAction* exportAll = file->addAction(QStringLiteral("書き出し(&E)"));
    exportAll->setEnabled(false);
    QAction* repeat = file->addAction(QStringLiteral("リピート再生(&L)"));
    repeat->setCheckable(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Making the file menu's action active on the bar opens that menu, and the longer wait lets it
    // appear.
    window.menuBar()->setActiveAction(file->menuAction());
    QTest::qWait(50);
    ASSERT_TRUE(file->isVisible());
    // Speech from opening the menu is dropped, so only the item texts are compared.
    said.clear();
    file->setActiveAction(create);
    QTest::qWait(20);
    // Down stops on the disabled item, which is said with its disabled word.
    QTest::keyClick(file, Qt::Key_Down);  // onto the disabled item, not past it
    QTest::qWait(20);
    QTest::keyClick(file, Qt::Key_Down);
    QTest::qWait(20);
    // Return triggers the checkable item. Its text with the old state comes first, then the same
    // text with the new state.
    QTest::keyClick(file, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_TRUE(repeat->isChecked());
    EXPECT_EQ(said, (std::vector<std::string>{"新規(N)...", "書き出し(E) 使用できません", "リピート再生(L) チェックなし",
                                              "リピート再生(L) チェック"}));
}

TEST_F(FocusSpeakerTest, WithOrcaNothingIsSpokenTwice)
{
    // Set before the speaker is made and before any window opens.
    orca = true;
    FocusSpeaker speaker(voice);
    Form f;
    open(f);
    f.repeat->setFocus();
    // The longer wait gives any delayed speech time to arrive before the menu is tried.
    QTest::qWait(500);
    QMenu menu(QStringLiteral("ファイル(&F)"));
    menu.popup(QPoint(10, 10));
    menu.setActiveAction(menu.addAction(QStringLiteral("新規(&N)...")));
    QTest::qWait(20);
    menu.hide();
    // Covers the dialog title, the focus moves and a menu highlight.
    EXPECT_TRUE(said.empty()) << said.front();
}

}  // namespace
}  // namespace tavisto
