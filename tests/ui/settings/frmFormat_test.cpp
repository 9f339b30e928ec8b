#include "engine/waveFormatChoice.h"
#include "ui/settings/frmFormat.h"

#include "support/recordingSpeechPort.h"
#include "qtApp.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using test::whenShown;

WaveFormat format(std::int16_t tag, std::int32_t rate, std::int16_t channels, std::int16_t bits)
{
    WaveFormat f;
    setWaveFormat(f, rate, channels, bits, tag);
    return f;
}

class FrmFormatTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureApplication(); }
    test::RecordingSpeechPort speech;
};

TEST_F(FrmFormatTest, ShowsTheRecordAndItsDataRate)
{
    const struct {
        WaveFormat f;
        QRadioButton* frmFormat::*tag;
        QRadioButton* frmFormat::*rate;
        QRadioButton* frmFormat::*channels;
        const char* rateText;
        std::int32_t bytesPerSecond;
    } cases[] = {
        {format(1, 44100, 2, 16), &frmFormat::optPCM, &frmFormat::opt44k, &frmFormat::optStereo, "172KB/s", 176400},
        {format(17, 44100, 1, 0), &frmFormat::optADPCM, &frmFormat::opt44k, &frmFormat::optMono, "22KB/s", 22355},
        {format(17, 48000, 2, 0), &frmFormat::optADPCM, &frmFormat::opt48k, &frmFormat::optStereo, "47KB/s", 48082},
        {format(17, 22050, 2, 0), &frmFormat::optADPCM, &frmFormat::opt22k, &frmFormat::optStereo, "22KB/s", 22355},
        // A rate the dialog does not offer selects the lowest it does.
        {format(1, 8000, 1, 8), &frmFormat::optPCM, &frmFormat::opt11k, &frmFormat::optMono, "11KB/s", 11025},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(getFormatText(c.f));
        frmFormat dialog(speech);
        dialog.showFormatInDialog(c.f);
        EXPECT_TRUE((dialog.*c.tag)->isChecked());
        EXPECT_TRUE((dialog.*c.rate)->isChecked());
        EXPECT_TRUE((dialog.*c.channels)->isChecked());
        EXPECT_EQ(dialog.lblBytesPerSecond->text().toStdString(), c.rateText);
        EXPECT_EQ(dialog.opt16Bit->isEnabled(), c.f.wFormatTag == WAVE_FORMAT_PCM);
        EXPECT_EQ(dialog.readFormatDialog().nAvgBytesPerSec, c.bytesPerSecond);
    }
}

TEST_F(FrmFormatTest, EveryClickRecomputesTheRateAndAdpcmParksTheBitChoice)
{
    frmFormat dialog(speech);
    dialog.showFormatInDialog(format(1, 44100, 2, 8));
    EXPECT_EQ(dialog.lblBytesPerSecond->text().toStdString(), "86KB/s");
    dialog.opt16Bit->click();
    EXPECT_EQ(dialog.lblBytesPerSecond->text().toStdString(), "172KB/s");
    dialog.opt8Bit->click();
    dialog.optADPCM->click();
    EXPECT_FALSE(dialog.opt16Bit->isEnabled());
    EXPECT_FALSE(dialog.opt8Bit->isEnabled());
    EXPECT_EQ(dialog.readFormatDialog().nAvgBytesPerSec, 44711);
    EXPECT_EQ(dialog.readFormatDialog().wBitsPerSample, 4);
    dialog.optMono->click();
    EXPECT_EQ(dialog.lblBytesPerSecond->text().toStdString(), "22KB/s");
    dialog.optPCM->click();
    EXPECT_TRUE(dialog.opt8Bit->isEnabled());
    EXPECT_TRUE(dialog.opt8Bit->isChecked());
    EXPECT_EQ(dialog.readFormatDialog().nAvgBytesPerSec, 44100);

    // A fresh dialog on an ADPCM record offers 16 bits when switched to PCM.
    frmFormat fresh(speech);
    fresh.showFormatInDialog(format(17, 48000, 2, 0));
    EXPECT_FALSE(fresh.opt16Bit->isEnabled());
    fresh.optPCM->click();
    EXPECT_TRUE(fresh.opt16Bit->isChecked());
    EXPECT_EQ(fresh.readFormatDialog().wBitsPerSample, 16);
    EXPECT_EQ(fresh.lblBytesPerSecond->text().toStdString(), "188KB/s");
}

TEST_F(FrmFormatTest, OkReturnsTheChosenRecordAndCancelLeavesItAlone)
{
    for (const bool ok : {true, false}) {
        frmFormat dialog(speech);
        WaveFormat f = format(1, 44100, 2, 16);
        whenShown([&](QWidget*) {
            dialog.opt22k->click();
            dialog.optMono->click();
            (ok ? dialog.cmdOK : dialog.Command1)->click();
        });
        EXPECT_EQ(dialog.showDialog(f), ok);
        EXPECT_EQ(dialog.canceled, !ok);
        EXPECT_EQ(f, ok ? format(1, 22050, 1, 16) : format(1, 44100, 2, 16));
    }
}

TEST_F(FrmFormatTest, EnterAcceptsEscapeCancels)
{
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        frmFormat dialog(speech);
        WaveFormat f = format(1, 44100, 2, 16);
        whenShown([&](QWidget* modal) {
            dialog.opt48k->click();
            dialog.optPCM->setFocus();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(modal->focusWidget(), &press);
        });
        EXPECT_EQ(dialog.showDialog(f), key == Qt::Key_Return);
    }
}

TEST_F(FrmFormatTest, EveryOptionSpeaksItsGroupCaptionAndStateOnFocus)
{
    frmFormat dialog(speech);
    dialog.show();
    dialog.activateWindow();
    const struct {
        QRadioButton* frmFormat::*option;
        const char* spoken;
        const char* state;
    } cases[] = {{&frmFormat::optPCM, "形式 PCM", " チェック"},
                 {&frmFormat::optADPCM, "形式 IMA AD PCM", " チェックなし"},
                 {&frmFormat::opt32k, "サンプルレート 32kHz", " チェックなし"},
                 {&frmFormat::opt8Bit, "ビット数 8ビット", " チェックなし"},
                 {&frmFormat::optMono, "チャンネル モノラル", " チェックなし"}};
    for (const auto& c : cases) {
        speech.focusSpoken.clear();
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(dialog.*c.option, &in);
        ASSERT_EQ(speech.focusSpoken.size(), 1u);
        EXPECT_EQ(speech.focusSpoken[0], std::string(c.spoken) + c.state);
        EXPECT_EQ((dialog.*c.option)->accessibleName().toStdString(), c.spoken);
    }
}

}  // namespace
}  // namespace tavisto
