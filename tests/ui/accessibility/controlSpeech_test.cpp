// What is heard of a control without Orca beyond its focus text: each typed
// character once, a new value once, an empty list as empty, and an option's
// new state without the state of the option it took the check from.

#include "ui/accessibility/focusSpeaker.h"
#include "ui/speech/typingEcho.h"
#include "ui/speech/voice.h"

#include "qtApp.h"

#include <QDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavisto {
namespace {

// Wires the voice so that the orca flag answers its probe and each text it would speak is appended
// to said instead. It then builds an empty dialog to which each test adds its widgets.
class ControlSpeech : public ::testing::Test {
protected:
    Voice voice;
    std::vector<std::string> said;
    // Read whenever the probe runs; a test that changes it has the voice resolve its reader again.
    bool orca = false;
    std::unique_ptr<QDialog> dialog;
    QVBoxLayout* layout = nullptr;

    void SetUp() override
    {
        test::ensureApplication();
        voice.setReaderSetting(readerAutomatic);
        voice.setOrcaProbe([this] { return orca; });
        voice.setDispatcherStandIn([this](const std::string& text) { said.push_back(text); });
        voice.initSpeech();
        dialog = std::make_unique<QDialog>();
        layout = new QVBoxLayout(dialog.get());
    }

    // addWidget reparents w to the dialog, which then owns and deletes it.
    template <typename W>
    W* add(W* w)
    {
        layout->addWidget(w);
        return w;
    }

    // Fails the test when the dialog never becomes active; the short wait lets pending events
    // pass.
    void show()
    {
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        QTest::qWait(20);
    }

    void focus(QWidget* w)
    {
        w->setFocus();
        QTest::qWait(20);
        // Cleared after the wait, so what the focus change itself caused is not counted.
        said.clear();
    }
};

TEST_F(ControlSpeech, EachCharacterATextFieldTakesIsEchoedOnceAndNothingElse)
{
    // The echo works only while this object lives, which is the whole test.
    TypingEcho echo(voice);
    auto* name = add(new QLineEdit);
    auto* number = add(new QLineEdit);
    number->setValidator(new QIntValidator(0, 99, number));
    auto* secret = add(new QLineEdit);
    secret->setEchoMode(QLineEdit::Password);
    auto* note = add(new QPlainTextEdit);
    show();

    const struct {
        QWidget* field;
        const char* typed;
        std::vector<std::string> heard;
    } cases[] = {
        {name, "ab", {"a", "b"}},
        {number, "7x", {"7"}},  // the validator refuses x
        {secret, "pw", {}},
        {note, "c", {"c"}},
    };
    // Each field is focused in turn, so said holds only that field's typing.
    for (const auto& c : cases) {
        focus(c.field);
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        QTest::qWait(20);
        EXPECT_EQ(said, c.heard) << c.typed;
    }
    // A command key is not text, and a field filled by the program says nothing.
    focus(name);
    // Ctrl+A selects all rather than inserting text.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    name->setText(QStringLiteral("朝"));
    QTest::qWait(20);
    EXPECT_TRUE(said.empty());

}

TEST_F(ControlSpeech, WithOrcaOrcaEchoesTheTyping)
{
    orca = true;
    // Without this the voice keeps the reader resolved in SetUp, when the probe answered false.
    voice.resolveReader();
    TypingEcho echo(voice);
    auto* name = add(new QLineEdit);
    show();
    focus(name);
    QTest::keyClicks(name, QStringLiteral("d"));
    QTest::qWait(20);
    // The keys reached the field, so an empty said shows that the echo stayed silent, not that
    // nothing was typed.
    EXPECT_EQ(name->text().toStdString(), "d");
    EXPECT_TRUE(said.empty());
}

TEST_F(ControlSpeech, AnOptionMovedByArrowSaysOnlyItsOwnStateAndAnEmptyListSaysSo)
{
    FocusSpeaker speaker(voice);
    auto* fadeIn = add(new QRadioButton(QStringLiteral("フェードイン")));
    auto* fadeOut = add(new QRadioButton(QStringLiteral("フェードアウト")));
    fadeIn->setChecked(true);
    auto* files = add(new QListWidget);
    files->setAccessibleName(QStringLiteral("ファイル"));
    show();

    focus(fadeIn);
    // Radio buttons in one parent are auto-exclusive: Down moves both the focus and the check to
    // fadeOut and unchecks fadeIn, yet only one utterance is expected.
    QTest::keyClick(fadeIn, Qt::Key_Down);
    QTest::qWait(20);
    ASSERT_TRUE(fadeOut->hasFocus());
    EXPECT_EQ(said, std::vector<std::string>{"フェードアウト ラジオボタン チェック"});

    // focusText is called directly, with no change of focus.
    EXPECT_EQ(focusText(files).toStdString(), "ファイル リスト 項目なし");
}

TEST_F(ControlSpeech, AControlThatSaysItsOwnNewValueIsHeardOnce)
{
    FocusSpeaker speaker(voice);
    auto* level = add(new QSlider(Qt::Horizontal));
    level->setAccessibleName(QStringLiteral("全体のボリューム"));
    // Marks the slider as speaking its own value. Its handler below speaks that value, so the
    // single expected "55" shows that nothing else spoke for it.
    level->setProperty(kSpeaksOwnValue, true);
    QObject::connect(level, &QSlider::valueChanged,
                     [this](int v) { voice.speakFocusText(std::to_string(v)); });
    auto* other = add(new QSlider(Qt::Horizontal));
    other->setAccessibleName(QStringLiteral("バランス"));
    show();

    focus(level);
    level->setValue(55);
    QTest::qWait(20);
    EXPECT_EQ(said, std::vector<std::string>{"55"});

    // One that does not is said for.
    focus(other);
    other->setValue(12);
    QTest::qWait(20);
    // The slider without the property still has its new value spoken exactly once.
    EXPECT_EQ(said, std::vector<std::string>{"12"});
}

}  // namespace
}  // namespace tavisto
