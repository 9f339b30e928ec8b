// The volume dialog: the software gains' text boxes, the desktop volume
// control's fallbacks, and the mixer rows against a private PulseAudio
// server, including one that goes away while the dialog is open, and the
// input selector on a source that offers ports.

#include "portedSource.h"
#include "pulseServer.h"
#include "qtApp.h"
#include "support/recordingSpeechPort.h"
#include "ui/dialogs/frmMsgBox.h"
#include "ui/volume/frmVolume.h"
#include "ui/volume/mixerCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavisto {
namespace {

// Each test gets a fresh temporary directory, settings, an error log file inside that directory,
// and a recording speech port. The dialog takes all of them by reference. SetUp makes sure a
// QApplication exists before any widget is built.
class VolumeDialog : public ::testing::Test {
protected:
    void SetUp() override { test::ensureApplication(); }

    // dir must stay declared before log, because members are initialised in declaration order and
    // log's file name comes from dir.
    test::TempDir dir;
    Settings settings;
    ErrorLog log{dir.file("errorLog.txt")};
    test::RecordingSpeechPort speech;
};

TEST_F(VolumeDialog, GainTextBoxesClampStepAndRestore)
{
    // Checking the box writes settings at once and enables only the play gain's text box and
    // up-down. The record controls stay disabled because chkRec is unchecked.
    frmVolume dialog(settings, log, speech);
    dialog.chkPlay->setChecked(true);
    EXPECT_TRUE(settings.usePlayVolume);
    EXPECT_TRUE(dialog.txtPlay->isEnabled());
    EXPECT_FALSE(dialog.txtRec->isEnabled());  // the record gain is off
    EXPECT_TRUE(dialog.updPlayUp->isEnabled());
    EXPECT_FALSE(dialog.updRecDown->isEnabled());

    // Return commits the text: 30 is clamped to 20, and the slider, the text and the setting all
    // agree on 20.
    dialog.txtPlay->setText(QStringLiteral("30"));
    QTest::keyClick(dialog.txtPlay, Qt::Key_Return);
    EXPECT_EQ(settings.playVolume, 20);
    EXPECT_EQ(dialog.sldPlay->value(), 20);
    EXPECT_EQ(dialog.txtPlay->text(), QStringLiteral("20"));

    // Down and then PageDown in the text box together take the gain from 20 to 14.
    QTest::keyClick(dialog.txtPlay, Qt::Key_Down);
    QTest::keyClick(dialog.txtPlay, Qt::Key_PageDown);
    EXPECT_EQ(settings.playVolume, 14);

    // Text that is not a number is dropped on focus loss: the box shows the last valid value again
    // and the setting does not move.
    dialog.txtPlay->setText(QStringLiteral("abc"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(dialog.txtPlay, &out);
    EXPECT_EQ(dialog.txtPlay->text(), QStringLiteral("14"));
    EXPECT_EQ(settings.playVolume, 14);

    dialog.updPlayUp->click();
    EXPECT_EQ(settings.playVolume, 15);
    EXPECT_EQ(dialog.sldPlay->value(), 15);

    // The slider accepts -40, and the down button clicked there leaves both the setting and the
    // text at -40.
    dialog.sldPlay->setValue(-40);
    EXPECT_EQ(settings.playVolume, -40);
    EXPECT_EQ(dialog.txtPlay->text(), QStringLiteral("-40"));
    dialog.updPlayDown->click();  // the up-down clamps as the text box does
    EXPECT_EQ(settings.playVolume, -40);
    EXPECT_EQ(dialog.txtPlay->text(), QStringLiteral("-40"));
}

// startSystemMixer gets a lookup that maps a program name to a path, or to an empty string when
// absent, and a launcher. Both are fakes here, so nothing really starts. pavucontrol wins whenever
// it is found, with tab 3 for output or 4 for input; gnome-control-center gets "sound"; with
// neither found the call fails and the launcher is never called.
TEST(SystemMixer, TriesPavucontrolThenTheDesktopsSettings)
{
    struct Case {
        QStringList installed;
        bool input;
        QString started;
        QStringList arguments;
    };
    const Case cases[] = {
        {{"pavucontrol", "gnome-control-center"}, false, "/bin/pavucontrol", {"-t", "3"}},
        {{"pavucontrol"}, true, "/bin/pavucontrol", {"-t", "4"}},
        {{"gnome-control-center"}, true, "/bin/gnome-control-center", {"sound"}},
        {{}, false, "", {}},
    };
    // started and arguments are fresh for each case, so a case that launches nothing is seen as
    // empty.
    for (const Case& c : cases) {
        QString started;
        QStringList arguments;
        const bool ok = startSystemMixer(
            c.input,
            [&](const QString& name) { return c.installed.contains(name) ? "/bin/" + name : QString(); },
            [&](const QString& path, const QStringList& args) {
                started = path;
                arguments = args;
                return true;
            });
        // The result must be true exactly when a program was started.
        EXPECT_EQ(ok, !c.started.isEmpty());
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(arguments, c.arguments);
    }
}

TEST_F(VolumeDialog, RowsMoveTheServerAndALostServerLeavesTheDialogUsable)
{
    test::PulseServer server;
    TAVISTO_REQUIRE_SERVER(server);
    frmVolume dialog(settings, log, speech);
    // showVolume fills the rows from the server. Index 3 is the overall output row and index 0 the
    // recording row, named after the current input. Index 1 stays hidden when the server has no
    // loopback.
    dialog.showVolume();
    EXPECT_EQ(dialog.lblWinLevel[3]->text(), QStringLiteral("全体ボリューム"));
    EXPECT_EQ(dialog.sldWinLevel[3]->accessibleName(), QStringLiteral("全体のボリューム"));
    EXPECT_EQ(dialog.chkWinMute[0]->accessibleName(), QStringLiteral("再生中の音 (Null Output)録音のミュート"));
    EXPECT_EQ(dialog.cboInput->currentText(), QStringLiteral("再生中の音 (Null Output)"));
    EXPECT_FALSE(dialog.sldWinLevel[1]->isVisible());  // no loopback

    // A slider move reaches the server at once. A change made from outside arrives only through
    // the dialog's poll, so the loop waits up to 100 × 20 ms = 2 s and stops as soon as the slider
    // shows 70.
    dialog.sldWinLevel[3]->setValue(40);
    EXPECT_NE(test::PulseServer::pactl("get-sink-volume test").find(" 40%"), std::string::npos);
    test::PulseServer::pactl("set-sink-volume test 70%");
    for (int i = 0; i < 100 && dialog.sldWinLevel[3]->value() != 70; ++i) {
        QTest::qWait(20);
    }
    EXPECT_EQ(dialog.sldWinLevel[3]->value(), 70);

    // Without Orca the dialog is the user's voice: each control says its own
    // text as it gets the focus, and a moved slider says where it now stands.
    speech.spoken.clear();
    speech.focusSpoken.clear();
    // FocusIn is sent straight to each control, in this order, so focusSpoken must follow the same
    // order. A balance of 0 is said as a word, not as a number.
    for (QWidget* control : {static_cast<QWidget*>(dialog.sldWinLevel[3]), static_cast<QWidget*>(dialog.sldWinBalance[3]),
                             static_cast<QWidget*>(dialog.cboInput), static_cast<QWidget*>(dialog.txtPlay)}) {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(control, &in);
    }
    EXPECT_EQ(speech.focusSpoken, (std::vector<std::string>{"全体のボリューム 70", "全体のバランス 中央",
                                                            "録音入力の選択 再生中の音 (Null Output)",
                                                            "再生デジタルボリュームの文字入力 0"}));
    speech.focusSpoken.clear();
    // A moved slider says only its new value, and a balance back at 0 again gives the word.
    dialog.sldWinBalance[3]->setValue(-50);
    dialog.sldWinBalance[3]->setValue(0);
    dialog.sldWinLevel[3]->setValue(55);
    EXPECT_EQ(speech.focusSpoken, (std::vector<std::string>{"-50", "中央", "55"}));

    QString message;
    // The box comes up from the dialog's change poll, some time after the kill.
    QTimer closer;
    // The box is modal and runs its own event loop. This timer keeps firing inside that loop,
    // reads the text of whichever frmMsgBox is active and clicks OK, so the wait below can finish.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<frmMsgBox*>(QApplication::activeModalWidget())) {
            message = box->Label1->text();
            box->cmdOK->click();
        }
    });
    closer.start(20);
    server.kill();
    // Waits up to 250 × 20 ms = 5 s for the poll to notice the dead server.
    for (int i = 0; i < 250 && message.isEmpty(); ++i) {
        QTest::qWait(20);
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("サウンドサーバーのミキサーが使えません。"))) << message.toStdString();
    // After OK the dialog stays open with the server rows disabled, while the software gain boxes
    // keep writing settings.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.sldWinLevel[3]->isEnabled());
    dialog.chkRec->setChecked(true);  // the software gains still work
    EXPECT_TRUE(settings.useRecVolume);
}

TEST_F(VolumeDialog, InputSelectorSwitchesPortsByKeyboardAndReturnsWhenRefused)
{
    test::PulseServer server;
    TAVISTO_REQUIRE_SERVER(server);
    // A source named line becomes the default input and is given two ports, with line-in active.
    // The input selector then lists the ports, 2 entries, and row 0 takes the active port's name.
    ASSERT_TRUE(test::PulseServer::addSource("line", "Line"));
    ASSERT_TRUE(test::PulseServer::setDefaultSource("line"));
    test::PortedSource ports("line", {{"analog-input-mic", "Microphone"}, {"analog-input-linein", "Line In"}},
                             "analog-input-linein");
    frmVolume dialog(settings, log, speech);
    dialog.showVolume();
    ASSERT_EQ(dialog.cboInput->count(), 2);
    EXPECT_EQ(dialog.cboInput->currentText(), QStringLiteral("Line In"));
    EXPECT_EQ(dialog.lblWinLevel[0]->text(), QStringLiteral("Line In録音ボリューム"));

    QStringList heard;  // what the list says to a screen reader as it moves
    // Every index change is recorded, which is what a screen reader would hear as the list moves.
    QObject::connect(dialog.cboInput, &QComboBox::currentIndexChanged,
                     [&] { heard << dialog.cboInput->currentText(); });
    dialog.cboInput->setFocus();
    // Up moves from Line In to Microphone. The dialog switches the server's port and renames row
    // 0's label and its slider's accessible name.
    QTest::keyClick(dialog.cboInput, Qt::Key_Up);
    EXPECT_EQ(ports.activePort(), "analog-input-mic");
    EXPECT_EQ(dialog.lblWinLevel[0]->text(), QStringLiteral("Microphone録音ボリューム"));
    EXPECT_EQ(dialog.sldWinLevel[0]->accessibleName(), QStringLiteral("Microphone録音のボリューム"));

    // The port is changed from outside the dialog, and the selector follows through its poll
    // within 2 s.
    ports.switchElsewhere("analog-input-linein");
    for (int i = 0; i < 100 && dialog.cboInput->currentText() != QStringLiteral("Line In"); ++i) {
        QTest::qWait(20);
    }
    EXPECT_EQ(dialog.cboInput->currentText(), QStringLiteral("Line In"));

    // With the switch to the microphone refused, the selector moves there and then back, and the
    // server's port never changes.
    ports.refuse("analog-input-mic");
    heard.clear();
    QTest::keyClick(dialog.cboInput, Qt::Key_Up);
    EXPECT_EQ(ports.activePort(), "analog-input-linein");
    EXPECT_EQ(heard.join(u'|').toStdString(), "Microphone|Line In");  // the user's move, then back
    EXPECT_EQ(dialog.lblWinLevel[0]->text(), QStringLiteral("Line In録音ボリューム"));
}

}  // namespace
}  // namespace tavisto
