#include "base/iniFileLib.h"
#include "engine/simulated/simulatedBackend.h"
#include "ui/controls/clickLabel.h"
#include "ui/settings/frmExtendedSetting.h"
#include "ui/settings/frmFormat.h"
#include "ui/window/frmMain.h"
#include "ui/controls/mainDisplays.h"
#include "ui/commands/mainCommands.h"
#include "ui/settings/frmSetting.h"
#include "ui/desktop/keyHookLink.h"
#include "ui/program/tavistoApp.h"

#include "support/recordingMessagePort.h"
#include "support/recordingSpeechPort.h"
#include "support/songTape.h"
#include "support/tempDir.h"
#include "qtApp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace tavisto {
namespace {

using test::whenShown;

class SpokenWindow : public frmMain {
public:
    using frmMain::frmMain;
    std::vector<std::string> spoken;
    void speakText(const std::string& text) override { spoken.push_back(text); }
};

class SettingsDialogTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    test::RecordingSpeechPort speech;
    test::RecordingMessagePort messages;
    std::string tapePath = dir.file("songs.tap");
    SpokenWindow* w = nullptr;

    void SetUp() override
    {
        test::ensureApplication();
        QApplication::setQuitOnLastWindowClosed(false);
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        ASSERT_TRUE(test::writeSongTape(tapePath, {{100000, "a"}, {200000, "b"}}));
        w = new SpokenWindow(*app);
        app->windows.setRecordable(w);
        app->windows.setCurrent(w);
    }

    void TearDown() override
    {
        for (frmMain* m : app->windows.all()) {
            if (m->deck.recorder.recording()) {
                m->deck.recorder.abortRecording();
            }
            delete m;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    SimulatedBackend& backend() { return static_cast<SimulatedBackend&>(*app->audio); }

    // Runs the other settings dialog, changes it with edit, presses OK (and
    // Cancel when OK left it open); true when OK closed it.
    bool runSetting(const std::function<void(frmSetting&)>& edit)
    {
        frmSetting dialog(app->settingsServices(), speech, messages);
        bool closedByOk = false;
        whenShown([&](QWidget*) {
            edit(dialog);
            dialog.cmdOK->click();
            closedByOk = !dialog.isVisible();
            if (dialog.isVisible()) {
                dialog.cmdCancel->click();
            }
        });
        dialog.exec();
        return closedByOk;
    }

    std::string iniValue(const char* section, const char* key)
    {
        IniFile ini(dir.file("Tavisto.ini"));
        std::string v = "<none>";
        ini.readIniString(section, key, v);
        return v;
    }
};

// --- the window's format command

TEST_F(SettingsDialogTest, TheFormatChangesOnlyOnAnOpenTapeWithoutAudio)
{
    ASSERT_TRUE(w->deck.tape.openTapeFile(tapePath, false));
    EXPECT_FALSE(w->commands->action(CommandId::Format)->isEnabled());
    for (const bool byLabel : {false, true}) {
        w->spoken.clear();
        if (byLabel) {
            QTest::mouseClick(w->displays->lblFormat, Qt::LeftButton);
        } else {
            w->mnuFormat_Click();
        }
        EXPECT_EQ(w->spoken, std::vector<std::string>{"音声の入っているテープのフォーマットは変更できません"});
    }
    EXPECT_EQ(w->deck.tape.format, WaveFormat{}) << "no dialog, nothing changed";
    w->deck.tape.closeTapeFile();

    ASSERT_TRUE(w->deck.tape.newTapeFile(dir.file("empty.tap")));
    w->deck.recorder.startRecStartArm(true);  // the input runs at the format
    w->spoken.clear();
    QTest::mouseClick(w->displays->lblFormat, Qt::LeftButton);
    EXPECT_EQ(w->spoken, std::vector<std::string>{"録音中やモニタ中はフォーマットを変更できません"});
    w->deck.recorder.stopRecStartArm();
    ASSERT_TRUE(w->formatChangeAllowed());
    w->deck.tape.headerIsModified = false;
    whenShown([](QWidget* modal) {
        auto* dialog = qobject_cast<frmFormat*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->optADPCM->click();
        dialog->opt48k->click();
        dialog->cmdOK->click();
    });
    w->commands->action(CommandId::Format)->trigger();
    const WaveFormat& f = w->deck.tape.format;
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_IMA_ADPCM);
    EXPECT_EQ(f.nAvgBytesPerSec, 48082);
    EXPECT_TRUE(w->deck.tape.headerIsModified);
    EXPECT_EQ(w->deck.waveIo.format(), f) << "the buffers follow the new format";
    EXPECT_EQ(iniValue("Format", "wFormatTag"), "17");
    EXPECT_EQ(iniValue("Format", "nAvgBytesPerSec"), "48082");
    EXPECT_EQ(w->displays->lblFormat->text().toStdString(), "ADPCM, ステレオ, 48kHz, 47KB/s");
}

TEST_F(SettingsDialogTest, TheSettingsMenuRunsBothSettingsDialogsAndTheirOkWritesTheFile)
{
    ASSERT_TRUE(w->commands->action(CommandId::OtherSetting)->isEnabled());
    ASSERT_TRUE(w->commands->action(CommandId::ExtendedSetting)->isEnabled());
    whenShown([](QWidget* modal) {
        auto* dialog = qobject_cast<frmSetting*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->chkBeep->setChecked(true);
        dialog->cmdOK->click();
    });
    w->commands->action(CommandId::OtherSetting)->trigger();
    EXPECT_TRUE(app->settings.inputOverBeep);
    EXPECT_EQ(iniValue("General", "InputOverBeep"), "True");

    whenShown([](QWidget* modal) {
        auto* dialog = qobject_cast<frmExtendedSetting*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->chkExtendNumSongs->setChecked(true);
        dialog->txtNewTapeMaxMarkers->setText(QStringLiteral("1000"));
        dialog->cmdOK->click();
    });
    w->commands->action(CommandId::ExtendedSetting)->trigger();
    EXPECT_TRUE(app->newTape.newTapeExtendNumSongs);
    EXPECT_EQ(app->newTape.newTapeMaxMarkers, 1000);
    EXPECT_EQ(iniValue("ExtendedSetting", "NewTapeMaxMarkers"), "1000");
}

// --- new-tape limits

TEST_F(SettingsDialogTest, ExtendedSettingShowsTheOpenTapesUsageAndTheNewTapeLimits)
{
    NewTapeSettings s;
    s.newTapeMaxMarkers = 500;
    frmExtendedSetting dialog(speech, messages);
    whenShown([&](QWidget*) {
        EXPECT_TRUE(dialog.txtMaxMarkers->text().isEmpty());
        EXPECT_FALSE(dialog.txtMaxMarkers->isEnabled());
        EXPECT_FALSE(dialog.txtNewTapeMaxMarkers->isEnabled()) << "enabled only with the check box";
        EXPECT_EQ(dialog.txtNewTapeMaxMarkers->text(), QStringLiteral("500"));
        dialog.chkExtendNumSongs->click();
        EXPECT_TRUE(dialog.txtNewTapeMaxBlocks->isEnabled());
        ASSERT_TRUE(w->deck.tape.openTapeFile(tapePath, false));
        dialog.updateDisplay(&w->deck.tape);
        EXPECT_EQ(dialog.txtMaxMarkers->text().toStdString(),
                  std::to_string(w->deck.tape.numMarkers) + "/" + std::to_string(w->deck.tape.maxMarkers));
        EXPECT_EQ(dialog.txtMaxBlocks->text().toStdString(),
                  std::to_string(w->deck.tape.getNumUsedBlocks()) + "/" + std::to_string(w->deck.tape.maxBlocks));
        EXPECT_TRUE(dialog.txtMaxBlocks->isReadOnly());
        dialog.cmdCancel->click();
    });
    EXPECT_FALSE(dialog.exec(s, nullptr));
    EXPECT_FALSE(s.newTapeExtendNumSongs) << "Cancel changes nothing";
}

TEST_F(SettingsDialogTest, ExtendedSettingRefusesLimitsOutsideTenTo32767AndKeepsThemWhenSwitchedOff)
{
    const struct {
        const char* markers;
        const char* blocks;
        bool extend;
        const char* message;
    } cases[] = {
        {"abc", "300", true, "「新規テープファイルの最大曲数」が数字ではありません。"},
        {"", "300", true, "「新規テープファイルの最大曲数」が数字ではありません。"},
        {"-1", "300", true, "「新規テープファイルの最大曲数」が小さすぎます。最小値は10です。"},
        {"400", "9", true, "「新規テープファイルの最大ブロック数」が小さすぎます。最小値は10です。"},
        {"400", "1000000", true, "「新規テープファイルの最大ブロック数」が大きすぎます。最大値は32767です。"},
        {"400.4", "32767", true, ""},
        {"abc", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.markers) + "/" + c.blocks);
        messages.shown.clear();
        NewTapeSettings s;
        s.newTapeMaxBlocks = 300;
        frmExtendedSetting dialog(speech, messages);
        bool closedByOk = false;
        whenShown([&](QWidget*) {
            dialog.chkExtendNumSongs->setChecked(c.extend);
            dialog.txtNewTapeMaxMarkers->setText(QString::fromUtf8(c.markers));
            dialog.txtNewTapeMaxBlocks->setText(QString::fromUtf8(c.blocks));
            dialog.cmdOK->click();
            closedByOk = !dialog.isVisible();
            if (!closedByOk) {
                dialog.cmdCancel->click();
            }
        });
        const bool confirmed = dialog.exec(s, &w->deck.tape);
        EXPECT_EQ(confirmed, closedByOk);
        if (*c.message) {
            EXPECT_FALSE(confirmed);
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.message);
            EXPECT_EQ(s.newTapeMaxBlocks, 300) << "a refused limit is not stored";
            EXPECT_FALSE(s.newTapeExtendNumSongs);
        } else {
            EXPECT_TRUE(confirmed);
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(s.newTapeExtendNumSongs, c.extend);
            EXPECT_EQ(s.newTapeMaxMarkers, c.extend ? 400 : 256);
            EXPECT_EQ(s.newTapeMaxBlocks, c.extend ? 32767 : 300);
        }
    }
}

TEST_F(SettingsDialogTest, ExtendedSettingSpeaksEachBoxWithItsValue)
{
    ASSERT_TRUE(w->deck.tape.openTapeFile(tapePath, false));
    NewTapeSettings s;
    frmExtendedSetting dialog(speech, messages);
    whenShown([&](QWidget*) {
        const std::string used = dialog.txtMaxMarkers->text().toStdString();
        const struct {
            QLineEdit* box;
            std::string spoken;
        } cases[] = {{dialog.txtMaxMarkers, "現在のテープファイルの最大曲数と使用量 " + used},
                     {dialog.txtNewTapeMaxMarkers, "新規テープファイルの最大曲数の文字入力 256"},
                     {dialog.txtNewTapeMaxBlocks, "新規テープファイルの最大ブロック数の文字入力 256"}};
        for (const auto& c : cases) {
            speech.focusSpoken.clear();
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(c.box, &in);
            ASSERT_EQ(speech.focusSpoken.size(), 1u);
            EXPECT_EQ(speech.focusSpoken[0], c.spoken);
            EXPECT_FALSE(c.box->accessibleName().isEmpty());
        }
        // The usage boxes take no typing.
        dialog.txtMaxMarkers->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        QApplication::sendEvent(dialog.txtMaxMarkers, &key);
        EXPECT_EQ(dialog.txtMaxMarkers->text().toStdString(), used);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog.txtMaxMarkers, &escape);
    });
    EXPECT_FALSE(dialog.exec(s, &w->deck.tape)) << "Escape cancels";
}

// --- other settings

TEST_F(SettingsDialogTest, OtherSettingsShowTheStoredValuesAndTheirDependents)
{
    backend().setDevices(AudioDirection::input, {"Mic", "Line"}, "Mic");
    Settings& s = app->settings;
    s.recDeviceName = "Line";
    s.playDeviceName = "gone";
    s.waveBufferSizeInTime = 1.0;  // nearest 0.7 (0.7 and 1.5 are 0.3 and 0.5 away)
    s.blankCountThreshold = 4;
    s.fastPlayRate2 = 6;  // as near 4 as 8: the first
    s.freeSpaceMarginInBeki = 22;
    s.isFastPlayMomental = false;
    frmSetting dialog(app->settingsServices(), speech, messages);
    dialog.loadControls();
    EXPECT_EQ(dialog.cboRecDevice->itemText(0), QStringLiteral("標準デバイス"));
    EXPECT_EQ(dialog.cboRecDevice->currentText(), QStringLiteral("Line"));
    EXPECT_EQ(dialog.cboPlayDevice->currentIndex(), 0) << "a device that is gone selects the standard one";
    EXPECT_EQ(dialog.cboBufferSize->currentText(), QStringLiteral("0.7"));
    // 0.7 s of 176400 bytes/s is 123480 bytes, nearest power of two 128 KiB.
    EXPECT_EQ(dialog.lblBufferSizeInBytes->text(), QStringLiteral("秒 (= 128KB)"));
    EXPECT_EQ(dialog.lblBlankTime2->text(), QStringLiteral("X バッファサイズ = 2.8秒"));
    EXPECT_EQ(dialog.cboFastPlayRate2->currentText(), QStringLiteral("4"));
    EXPECT_EQ(dialog.cboDiskMargin->currentText(), QStringLiteral("4MB"));
    EXPECT_EQ(dialog.cboDiskMargin->count(), 10);
    EXPECT_EQ(dialog.cboDiskMargin->itemText(9), QStringLiteral("512MB"));
    EXPECT_TRUE(dialog.optSticky->isChecked());
    EXPECT_FALSE(dialog.chkPlayAfterRewind->isEnabled()) << "only with the momentary keys";
    EXPECT_FALSE(dialog.txtTimeMachineValue->isEnabled());
    EXPECT_FALSE(dialog.cboBlankRecStopTime->isEnabled());
    EXPECT_EQ(dialog.txtAutoNameLabel->text(), QStringLiteral("無題"));
    dialog.chkTimeMachine->click();
    dialog.chkBlankRecStop->click();
    dialog.optMomental->click();
    dialog.optAutoNameDate->click();
    EXPECT_TRUE(dialog.txtTimeMachineValue->isEnabled());
    EXPECT_TRUE(dialog.cboBlankRecStopTime->isEnabled());
    EXPECT_TRUE(dialog.chkPlayAfterRewind->isEnabled());
    EXPECT_FALSE(dialog.txtAutoNameNumber->isEnabled());
    dialog.cboBufferSize->setCurrentIndex(4);
    EXPECT_EQ(dialog.lblBlankTime2->text(), QStringLiteral("X バッファサイズ = 12秒"));
}

TEST_F(SettingsDialogTest, BadInputIsRefusedWithItsMessageAndNothingIsStored)
{
    const struct {
        QLineEdit* frmSetting::*box;
        const char* text;
        const char* message;
    } cases[] = {
        {&frmSetting::txtNumBuffers, "abc", "「基本バッファ数」が数字ではありません。"},
        {&frmSetting::txtNumBuffers, "-4", "「基本バッファ数」が小さすぎます。最小値は3です。"},
        {&frmSetting::txtTimeMachineValue, "", "「タイムマシン時間(秒)」が数字ではありません。"},
        {&frmSetting::txtBlankLevel, "99999", "「ブランクレベル」が大きすぎます。最大値は0です。"},
        {&frmSetting::txtFastPlayCellTime, "x", "「早送りと巻き戻し単位」が数字ではありません。"},
        {&frmSetting::txtAutoSongDelimiterInterval, "", "自動曲間挿入のインターバルが数字ではありません。"},
        {&frmSetting::txtAutoNameNumber, "一", "自動曲名挿入の番号が数字ではありません。"},
        {&frmSetting::txtAdjustStep, "?", "微調整の刻みが数字ではありません。"},
        {&frmSetting::txtAdjustStep2, "-1", "「加速時の微調整の刻み(秒)」が小さすぎます。最小値は0です。"},
    };
    const Settings before = app->settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        messages.shown.clear();
        EXPECT_FALSE(runSetting([&](frmSetting& d) {
            d.chkEndless->setChecked(true);  // a change that must not be stored either
            (d.*c.box)->setText(QString::fromUtf8(c.text));
        }));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_FALSE(app->settings.endlessEnabled);
        EXPECT_EQ(app->settings.numWaveOutBuffers, before.numWaveOutBuffers);
        EXPECT_EQ(app->settings.adjustStep2, before.adjustStep2);
        EXPECT_EQ(iniValue("General", "EndlessEnabled"), "<none>");
    }
    messages.shown.clear();
    EXPECT_FALSE(runSetting([](frmSetting& d) {
        d.chkBlankRecStop->setChecked(true);
        d.cboBlankTime->setCurrentIndex(3);
        d.cboBlankRecStopTime->setCurrentIndex(3);
    }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "録音自動停止用のブランク期間は通常のブランク期間より長く設定してください。");
}

TEST_F(SettingsDialogTest, OkStoresEverySettingAppliesItAndWritesTheFile)
{
    ASSERT_TRUE(w->deck.tape.openTapeFile(tapePath, false));
    EXPECT_TRUE(runSetting([](frmSetting& d) {
        d.txtBlankLevel->setText(QStringLiteral("-40"));
        d.cboBlankTime->setCurrentIndex(5);
        d.chkAutoSongDelimiterWithInterval->setChecked(true);
        d.txtAutoSongDelimiterInterval->setText(QStringLiteral("30"));
        d.optSticky->setChecked(true);
        d.txtFastPlayCellTime->setText(QStringLiteral("200"));
        d.cboFastPlayRate->setCurrentIndex(3);
        d.optUseMonitorTime->setChecked(true);
        d.txtAutoNameLabel->setText(QStringLiteral("ラジオ"));
        d.txtAutoNameNumber->setText(QStringLiteral("12"));
        d.txtAdjustStep->setText(QStringLiteral("0.01"));
        d.cboDiskMargin->setCurrentIndex(9);
        d.chkEndless->setChecked(true);
        d.chkBeep->setChecked(true);
    }));
    const Settings& s = app->settings;
    EXPECT_EQ(s.blankLevelThreshold, -40);
    EXPECT_EQ(s.blankCountThreshold, 6);
    EXPECT_TRUE(s.useAutoSongDelimiterWithInterval);
    EXPECT_EQ(s.autoSongDelimiterInterval, 30);
    EXPECT_FALSE(s.isFastPlayMomental);
    EXPECT_EQ(s.fastPlayCellTimeInMilliSecond, 200);
    EXPECT_EQ(s.fastPlayRate, 8);
    EXPECT_TRUE(s.useMonitorTime);
    EXPECT_EQ(s.adjustStep, 0.1) << "raised to the smallest step";
    EXPECT_EQ(s.freeSpaceMarginInBeki, 29);
    EXPECT_TRUE(s.endlessEnabled);
    EXPECT_TRUE(s.inputOverBeep);
    EXPECT_EQ(w->deck.tape.autoNameLabel, "ラジオ");
    EXPECT_EQ(w->deck.tape.nextAutoNameNumber, 12);
    EXPECT_TRUE(w->deck.tape.headerIsModified);
    EXPECT_EQ(iniValue("General", "BlankLevelThreshold"), "-40");
    EXPECT_EQ(iniValue("General", "FreeSpaceMarginInBeki"), "29");
    EXPECT_EQ(iniValue("General", "EndlessEnabled"), "True");
}

TEST_F(SettingsDialogTest, ABufferChangeWhileRecordingAsksAndCancelKeepsTheRecordingUntouched)
{
    ASSERT_TRUE(w->deck.tape.openTapeFile(tapePath, false));
    ASSERT_TRUE(w->deck.recorder.startRecording(false, 0, false));
    const std::uint32_t bytes = w->deck.waveIo.bufferBytes;

    // Only the blank level: nothing stops, nothing is asked.
    EXPECT_TRUE(runSetting([](frmSetting& d) { d.txtBlankLevel->setText(QStringLiteral("-45")); }));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(w->deck.recorder.recording());

    messages.answers = {vbCancel};
    EXPECT_FALSE(runSetting([](frmSetting& d) { d.cboBufferSize->setCurrentIndex(4); }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "バッファサイズ、バッファ数、タイムマシン設定、録音再生デバイスのいずれかが変更されました。\n"
              "録音、モニタ、再生は停止されます。よろしいですか？");
    EXPECT_EQ(messages.shown[0].style & 7, vbOKCancel);
    EXPECT_TRUE(w->deck.recorder.recording());
    EXPECT_EQ(w->deck.waveIo.bufferBytes, bytes);
    EXPECT_EQ(app->settings.waveBufferSizeInTime, 0.4);

    messages.shown.clear();
    messages.answers = {vbOK};
    EXPECT_TRUE(runSetting([](frmSetting& d) { d.cboBufferSize->setCurrentIndex(4); }));
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(w->deck.recorder.recording());
    EXPECT_EQ(app->settings.waveBufferSizeInTime, 3.0);
    EXPECT_EQ(w->deck.waveIo.bufferBytes, 524288u) << "3 s of 176400 bytes/s";
}

TEST_F(SettingsDialogTest, ADeviceChangeReopensWaveInWhenTheTimeMachineIsOn)
{
    backend().setDevices(AudioDirection::input, {"Mic", "Line"}, "Mic");
    app->settings.timeMachineOn = true;
    ASSERT_TRUE(w->deck.tape.openTapeFile(tapePath, false));
    w->deck.waveIo.stopWaveInput();
    ASSERT_TRUE(w->deck.waveIo.startWaveInput());
    EXPECT_TRUE(runSetting([](frmSetting& d) { d.cboRecDevice->setCurrentIndex(2); }));
    EXPECT_TRUE(messages.shown.empty()) << "an idle time machine is not a recording";
    EXPECT_EQ(app->settings.recDeviceName, "Line");
    EXPECT_TRUE(w->deck.waveIo.inputOpen());
    EXPECT_EQ(w->deck.waveIo.inBytesTotal(), 0);
    EXPECT_EQ(iniValue("General", "RecDeviceName"), "Line");
}

// Two cards of one kind share a description: the server's name tells them
// apart. A file written before the server's names were kept finds its device
// by the description and gains the server's name on OK.
TEST_F(SettingsDialogTest, TheDeviceIsChosenByTheServersNameAndAnOlderFileGainsIt)
{
    backend().setDevices(AudioDirection::input, {"USB Audio", "USB Audio"}, "");
    backend().setServerNames(AudioDirection::input, {"usb-1", "usb-2"});
    struct Case {
        std::string serverName;
        int shown;
        std::string kept;
    };
    const Case cases[] = {{"usb-2", 2, "usb-2"}, {"", 1, "usb-1"}, {"unplugged", 1, "usb-1"}};
    for (const Case& c : cases) {
        app->settings.recDeviceName = "USB Audio";
        app->settings.recDeviceServerName = c.serverName;
        int shown = -1;
        EXPECT_TRUE(runSetting([&](frmSetting& d) { shown = d.cboRecDevice->currentIndex(); }));
        EXPECT_EQ(shown, c.shown) << c.serverName;
        EXPECT_EQ(app->settings.recDeviceName, "USB Audio");
        EXPECT_EQ(app->settings.recDeviceServerName, c.kept);
        EXPECT_EQ(iniValue("General", "RecDeviceServerName"), c.kept);
    }
}

TEST_F(SettingsDialogTest, OtherSettingsSpeakEveryControlOnFocusAndNewChoices)
{
    // A desktop where the keypad must come by the command.
    app->keypad = std::make_unique<KeypadLink>(app->voice, app->settings, app->windows, DesktopSession{}, QDBusConnection(QString()));
    frmSetting dialog(app->settingsServices(), speech, messages);
    dialog.loadControls();
    dialog.show();
    const struct {
        QWidget* control;
        const char* spoken;
    } cases[] = {
        {dialog.cboRecDevice, "録音デバイスの選択 標準デバイス"},
        {dialog.txtNumBuffers, "基本バッファ数の文字入力 3"},
        {dialog.cboBufferSize, "バッファサイズの選択 0.4秒"},
        {dialog.chkTimeMachine, "タイムマシン機能 チェックなし"},
        {dialog.txtBlankLevel, "ブランクレベル(デシベル)の文字入力 -50"},
        {dialog.cboBlankTime, "ブランク期間の選択 1.6秒"},
        {dialog.cboBlankRecStopTime, "自動録音停止するブランク期間の選択 8秒"},
        {dialog.optMomental, "早送りと巻き戻しのキー操作の選択 押している間だけ チェック"},
        {dialog.chkPlayAfterRewind, "早送りや巻き戻しのキーを離したら再生開始の切り替え チェックなし"},
        {dialog.txtFastPlayCellTime, "早送りと巻き戻しの単位（ミリ秒）の文字入力 100"},
        {dialog.cboFastPlayRate, "早送りと巻き戻しのスピードの選択 4倍"},
        {dialog.cboFastPlayRate2, "加速時の早送りや巻き戻しのスピード 8倍"},
        {dialog.optUseMonitorTime, "モニタ中の録音関係のタイミングの選択 モニタ チェックなし"},
        {dialog.txtAutoNameLabel, "自動曲名入力文字の文字入力 無題"},
        {dialog.optAutoNameDate, "自動曲名入力の選択 日時 チェックなし"},
        {dialog.txtAdjustStep2, "加速時の微調整の刻み(秒)の文字入力 0.5"},
        {dialog.cboDiskMargin, "ディスク容量のマージンの選択 1MB"},
        {dialog.chkUseKeyHook, "ウインドウが下にあってもテンキーが使えるようにする チェックなし "
                               "デスクトップのキーボードショートカットにテンキーと tavisto --key コマンドを割り当てて使います"},
        {dialog.chkUseMediaControls, "メディアキーやほかのプログラムから再生を操作できるようにする チェック"},
        {dialog.chkMediaStopEndsRecording, "メディアキーの停止で録音も止める チェックなし"},
    };
    for (const auto& c : cases) {
        speech.focusSpoken.clear();
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(c.control, &in);
        ASSERT_EQ(speech.focusSpoken.size(), 1u) << c.spoken;
        EXPECT_EQ(speech.focusSpoken[0], c.spoken);
    }
    dialog.activateWindow();
    dialog.cboBlankTime->setFocus();
    if (dialog.cboBlankTime->hasFocus()) {
        speech.spoken.clear();
        dialog.cboBlankTime->setCurrentIndex(9);
        EXPECT_EQ(speech.spoken, std::vector<std::string>{"4秒"});
    }
}

TEST_F(SettingsDialogTest, EveryControlHasANameTabReachesItAndEscapeCancels)
{
    frmSetting dialog(app->settingsServices(), speech, messages);
    QString help;
    dialog.setHelpHandler([&](const QString& topic) { help = topic; });
    whenShown([&](QWidget* modal) {
        for (QWidget* c : dialog.findChildren<QWidget*>()) {
            if (c->window() == &dialog && (c->focusPolicy() & Qt::TabFocus)) {
                EXPECT_FALSE(c->accessibleName().trimmed().isEmpty()) << c->metaObject()->className();
            }
        }
        // Tab from the first control walks the columns top to bottom and
        // passes over what is disabled.
        auto tabFrom = [](QWidget* from) {
            QWidget* next = from->nextInFocusChain();
            while (next != from && !(next->isEnabled() && (next->focusPolicy() & Qt::TabFocus))) {
                next = next->nextInFocusChain();
            }
            return next;
        };
        const std::vector<QWidget*> expected = {dialog.cboRecDevice,    dialog.cboPlayDevice, dialog.txtNumBuffers,
                                                dialog.cboBufferSize,   dialog.chkTimeMachine, dialog.txtBlankLevel,
                                                dialog.cboBlankTime,    dialog.chkAutoSongDelimiter};
        std::vector<QWidget*> walked = {dialog.cboRecDevice};
        while (walked.size() < expected.size()) {
            walked.push_back(tabFrom(walked.back()));
        }
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(tabFrom(dialog.chkUseKeyHook), dialog.chkUseMediaControls);
        EXPECT_EQ(tabFrom(dialog.chkUseMediaControls), dialog.chkMediaStopEndsRecording);
        EXPECT_EQ(tabFrom(dialog.chkMediaStopEndsRecording), dialog.cmdOK);
        EXPECT_EQ(tabFrom(dialog.cmdOK), dialog.cmdCancel);
        EXPECT_EQ(tabFrom(dialog.cmdCancel), dialog.cmdHelp);
        dialog.cmdHelp->click();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &escape);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(help, QStringLiteral("otherSettings.htm"));
}

// --- radio streams as the recording source

TEST_F(SettingsDialogTest, AStreamUrlIsAskedForOfferedForSavingAndRecordedFromAfterOk)
{
    // What the input boxes are answered with, in order; an empty script cancels.
    std::deque<QString> typed;
    std::vector<QString> prompts;
    const auto answerFromScript = [&](frmSetting& d) {
        d.setAskText([&](const QString& prompt, const QString&, const QString&, bool& cancelled) {
            prompts.push_back(prompt);
            cancelled = typed.empty();
            const QString t = cancelled ? QString() : typed.front();
            if (!typed.empty()) {
                typed.pop_front();
            }
            return t;
        });
    };
    const auto chooseAsk = [](frmSetting& d) { d.cboRecDevice->setCurrentIndex(d.cboRecDevice->count() - 1); };

    // Not a URL: told, and the dialog stays open; nothing is stored.
    typed = {QStringLiteral("radio.example/live")};
    EXPECT_FALSE(runSetting([&](frmSetting& d) {
        answerFromScript(d);
        EXPECT_EQ(d.cboRecDevice->itemText(d.cboRecDevice->count() - 1), QStringLiteral("ストリーム (URL)…"));
        chooseAsk(d);
    }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "「http://」か「https://」で始まるストリームのURLを入力してください。");
    EXPECT_EQ(app->settings.recDeviceName, "");

    // A URL, saved as 朝のニュース.
    messages.shown.clear();
    prompts.clear();
    messages.answers = {vbYes};
    typed = {QStringLiteral(" https://radio.example/news.m3u8 "), QStringLiteral("朝のニュース")};
    EXPECT_TRUE(runSetting([&](frmSetting& d) {
        answerFromScript(d);
        chooseAsk(d);
    }));
    EXPECT_EQ(prompts, (std::vector<QString>{QStringLiteral("録音するストリームのURLを入力してください。"),
                                             QStringLiteral("保存するストリームの名前を入力してください。")}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "このストリームを名前を付けて保存しますか？");
    EXPECT_EQ(app->settings.recDeviceName, "https://radio.example/news.m3u8");
    EXPECT_EQ(iniValue("General", "RecDeviceName"), "https://radio.example/news.m3u8");
    EXPECT_EQ(iniValue("Streams", "StreamName0"), "朝のニュース");
    EXPECT_EQ(iniValue("Streams", "StreamUrl0"), "https://radio.example/news.m3u8");
    EXPECT_EQ(w->deck.waveIo.chosenInput(), "https://radio.example/news.m3u8");

    // Next time the saved stream is chosen in the list, after the devices.
    frmSetting dialog(app->settingsServices(), speech, messages);
    dialog.loadControls();
    EXPECT_EQ(dialog.cboRecDevice->currentText(), QStringLiteral("ストリーム：朝のニュース"));
    EXPECT_GT(dialog.cboRecDevice->currentIndex(), dialog.cboRecDevice->findText(QStringLiteral("Simulated In")));
    EXPECT_FALSE(dialog.cboRecDevice->accessibleName().isEmpty());

    // Not saved: the URL is the source, shown without its password.
    messages.shown.clear();
    messages.answers = {vbNo};
    typed = {QStringLiteral("http://me:secret@radio.example:8000/live")};
    EXPECT_TRUE(runSetting([&](frmSetting& d) {
        answerFromScript(d);
        chooseAsk(d);
    }));
    EXPECT_EQ(app->settings.recDeviceName, "http://me:secret@radio.example:8000/live");
    EXPECT_EQ(app->settings.savedStreams.size(), 1u);
    dialog.loadControls();
    EXPECT_EQ(dialog.cboRecDevice->currentText(), QStringLiteral("ストリーム：http://***@radio.example:8000/live"));

    // Delete on a saved stream takes it off the list once confirmed.
    messages.shown.clear();
    messages.answers = {vbYes};
    EXPECT_TRUE(runSetting([&](frmSetting& d) {
        d.cboRecDevice->setCurrentIndex(d.cboRecDevice->findText(QStringLiteral("ストリーム：朝のニュース")));
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(d.cboRecDevice, &del);
        EXPECT_EQ(d.cboRecDevice->findText(QStringLiteral("ストリーム：朝のニュース")), -1);
        EXPECT_EQ(d.cboRecDevice->currentText(), QStringLiteral("標準デバイス"));
    }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "保存したストリーム「朝のニュース」を一覧から削除しますか？");
    EXPECT_TRUE(app->settings.savedStreams.empty());
    EXPECT_EQ(iniValue("Streams", "NumStreams"), "0");
    EXPECT_EQ(app->settings.recDeviceName, "");
}

}  // namespace
}  // namespace tavisto
