/*
 * Tests the MP3 export dialog, frmMP3, which is built on a recording speech port. showDialog loads
 * a Settings object, runs the dialog modally and, only when OK is clicked, writes the controls
 * back. The click comes from a callback that whenShown registers, so each whenShown must come
 * before the showDialog it drives. loadSettings fills the controls without running the dialog; the
 * tests use it to check which controls are enabled and what is spoken when a control takes focus.
 */
#include "ui/export/frmMP3.h"

#include "base/settings.h"
#include "support/recordingSpeechPort.h"
#include "qtApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using test::whenShown;

// Each test gets its own speech port, dialog and Settings. speech is declared before dialog, so it
// is already built when dialog{speech} binds to it.
class FrmMP3 : public ::testing::Test {
protected:
    // Widgets need a QApplication before they are built, and the fixture builds its dialog in its
    // constructor, so the application is made once per suite, ahead of any fixture.
    static void SetUpTestSuite() { test::ensureApplication(); }
    test::RecordingSpeechPort speech;
    frmMP3 dialog{speech};
    Settings settings;

    // Reads each entry's text as an integer, in list order. An entry that is not a number would
    // give 0.
    static std::vector<int> rates(const QComboBox* list)
    {
        std::vector<int> v;
        for (int i = 0; i < list->count(); ++i) {
            v.push_back(list->itemText(i).toInt());
        }
        return v;
    }
};

// The three lists offer the rates of the tape's sample rate, each on the
// entry nearest to its setting, and OK stores what they show.
TEST_F(FrmMP3, BitRateListsFollowTheSampleRateAndOkStoresThem)
{
    struct Case {
        int rate, bitRate, vbrMin, vbrMax;
        int shownBitRate, shownMin, shownMax;
        int first, last;
    };
    // Each row gives the sample rate, the stored bit rate and VBR range, the values OK must store,
    // and the first and last entries of the lists. For 22050 the constant rate 192 exceeds the top
    // entry, 160, so 160 is stored. For 44100 the minimum 8 rises to 32, the list's lowest, and
    // the maximum 100 falls to 96. For 48000, 500 becomes 320 and 33 becomes 32.
    const Case cases[] = {
        {22050, 192, 32, 320, 160, 32, 160, 8, 160},
        {44100, 128, 8, 100, 128, 32, 96, 32, 320},
        {48000, 500, 33, 176, 320, 32, 160, 32, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        settings.mp3BitRate = c.bitRate;
        settings.mp3BitRateVBRMin = c.vbrMin;
        settings.mp3BitRateVBRMax = c.vbrMax;
        // The dialog is modal, so the click is registered before showDialog blocks. Clicking OK
        // makes showDialog return true.
        whenShown([](QWidget* w) { QTest::mouseClick(static_cast<frmMP3*>(w)->cmdOK, Qt::LeftButton); });
        ASSERT_TRUE(dialog.showDialog(settings, c.rate, 2));
        // cboBitRate is checked at its lowest entry and the VBR maximum list at its highest, so
        // both ends of a rate's range are covered.
        EXPECT_EQ(rates(dialog.cboBitRate).front(), c.first);
        EXPECT_EQ(rates(dialog.cboBitRateVBRMax).back(), c.last);
        EXPECT_EQ(settings.mp3BitRate, c.shownBitRate);
        EXPECT_EQ(settings.mp3BitRateVBRMin, c.shownMin);
        EXPECT_EQ(settings.mp3BitRateVBRMax, c.shownMax);
    }
}

// The same edits are made twice: Cancel must leave every setting as it was, and OK must store the
// chosen entries. Here the stored values equal the indexes chosen: 3, 1 and 9.
TEST_F(FrmMP3, ChoicesAreStoredOnOkOnlyAsTheirItemData)
{
    settings.mp3OutputMode = 7;  // none of the items: the first is shown
    settings.mp3PreEmphasis = 3;
    settings.mp3VBR = 4;
    // Shared by both runs, so the Cancel run and the OK run make exactly the same changes.
    auto choose = [](frmMP3* d) {
        d->cboOutputMode->setCurrentIndex(3);
        d->cboPreEmphasis->setCurrentIndex(1);
        d->chkPsy->setChecked(true);
        d->chkVBR->setChecked(true);
        d->cboVBR->setCurrentIndex(9);
    };
    whenShown([choose](QWidget* w) {
        auto* d = static_cast<frmMP3*>(w);
        EXPECT_EQ(d->cboOutputMode->currentText(), "モノラル");
        EXPECT_EQ(d->cboPreEmphasis->currentText(), "CCITT j.17");
        choose(d);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    // Although the first output-mode entry was shown and the VBR box was ticked, Cancel keeps the
    // 7 and leaves mp3UseVBR false.
    EXPECT_FALSE(dialog.showDialog(settings, 44100, 2));
    EXPECT_EQ(settings.mp3OutputMode, 7);
    EXPECT_FALSE(settings.mp3UseVBR);

    whenShown([choose](QWidget* w) {
        auto* d = static_cast<frmMP3*>(w);
        choose(d);
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.showDialog(settings, 44100, 2));
    EXPECT_EQ(settings.mp3OutputMode, 3);
    EXPECT_EQ(settings.mp3PreEmphasis, 1);
    EXPECT_TRUE(settings.mp3UsePsy);
    EXPECT_TRUE(settings.mp3UseVBR);
    EXPECT_EQ(settings.mp3VBR, 9);
}

// VBR on enables its level and range and disables the constant rate; the
// output mode counts only for tapes of two channels.
TEST_F(FrmMP3, ControlsFollowVbrAndTheTapesChannels)
{
    // A tape with one channel disables both the output-mode list and its label.
    dialog.loadSettings(settings, 44100, 1);
    EXPECT_FALSE(dialog.cboOutputMode->isEnabled());
    EXPECT_FALSE(dialog.lblOutputMode->isEnabled());
    // The sequence true, false, true checks that each control follows the box in both directions,
    // not only from its first state.
    for (bool vbr : {true, false, true}) {
        dialog.chkVBR->setChecked(vbr);
        EXPECT_EQ(dialog.cboBitRate->isEnabled(), !vbr);
        EXPECT_EQ(dialog.lblBitRate2->isEnabled(), !vbr);
        EXPECT_EQ(dialog.cboVBR->isEnabled(), vbr);
        EXPECT_EQ(dialog.cboBitRateVBRMin->isEnabled(), vbr);
        EXPECT_EQ(dialog.lblBitRateVBRMax2->isEnabled(), vbr);
    }
    // Loading again with two channels enables the output-mode list once more.
    dialog.loadSettings(settings, 44100, 2);
    EXPECT_TRUE(dialog.cboOutputMode->isEnabled());
}

TEST_F(FrmMP3, FocusAndChangesAreSpoken)
{
    // With VBR on, the VBR level and range lists are enabled and can take focus.
    settings.mp3UseVBR = true;
    dialog.loadSettings(settings, 44100, 2);
    dialog.show();
    // Making the dialog the active window lets setFocus deliver real focus events, and those
    // events trigger the speech.
    QApplication::setActiveWindow(&dialog);
    struct Case {
        QWidget* control;
        const char* spoken;
    };
    const Case cases[] = {
        {dialog.cboBitRateVBRMax, "最高ビットレートの選択 128ケービーピーエス"},
        {dialog.cboOutputMode, "出力モードの選択 共包絡ステレオ"},
        {dialog.cboPreEmphasis, "プリエンファシスの選択 なし"},
        {dialog.cboVBR, "VBRの選択 0"},
        {dialog.chkVBR, "VBR チェック"},
        {dialog.cboBitRateVBRMin, "最低ビットレートの選択 32ケービーピーエス"},
    };
    for (const Case& c : cases) {
        speech.focusSpoken.clear();
        c.control->setFocus(Qt::TabFocusReason);
        // Delivers the queued focus event before the spoken text is checked.
        QApplication::processEvents();
        EXPECT_EQ(speech.focusSpoken, std::vector<std::string>{c.spoken});
        // The text spoken on focus is also set as the control's accessible description.
        EXPECT_EQ(c.control->accessibleDescription().toStdString(), c.spoken);
    }
    speech.spoken.clear();
    // A value change is recorded in speech.spoken, apart from focusSpoken. The Down key moves the
    // minimum from 32 to the next entry, 40, and only the new value is spoken.
    QTest::keyClick(dialog.cboBitRateVBRMin, Qt::Key_Down);
    EXPECT_EQ(speech.spoken, std::vector<std::string>{"40ケービーピーエス"});
    dialog.hide();
}

}  // namespace
}  // namespace tavisto
