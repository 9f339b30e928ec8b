/*
 * The "other settings" dialog: devices and buffers, blank detection, fast play, monitoring timing,
 * automatic song names, adjustment steps and switches. The constructor builds the groups in Tab
 * order and wires them; exec reloads every control from the program settings and the current
 * window's tape; changes rerun updateDependents, which redraws the derived labels and the enabled
 * state. On OK, cmdOK_Click validates the typed numbers, may ask for a stream URL, applies device
 * and buffer changes across all windows, writes the rest into the settings and the current tape,
 * pushes the fast-play values to the windows and saves. The recording combo mixes devices, saved
 * streams and an ask-URL entry; saved streams are edited in the working copy streams_ and
 * committed only on OK. An event filter speaks each control as it takes the focus and lets Delete
 * remove a saved stream.
 */
#include "ui/settings/frmSetting.h"

#include "base/settings.h"
#include "base/streamUrl.h"
#include "engine/waveIo.h"
#include "ui/dialogs/dialogButtons.h"
#include "ui/window/frmMain.h"
#include "ui/controls/mainDisplays.h"
#include "ui/controls/radioTabStops.h"
#include "ui/dialogs/frmInputBox.h"
#include "ui/settings/recordingSources.h"
#include "ui/settings/settingFields.h"
#include "base/iniFileLib.h"
#include "engine/audioBackend.h"
#include "ui/program/windowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavisto {

namespace {

// What a control says before its value when it gets the focus; also its
// accessible name, so a reader that reads the focus itself says the same.
const char* const spokenProperty = "tavistoSpoken";

// Buffer lengths in seconds; each combo entry keeps the parsed number as its data, which
// bufferSeconds reads.
const char* const bufferSizes[] = {"0.2", "0.4", "0.7", "1.5", "3.0"};
// Blank periods are counted in buffers, from 1 to 40, and shown in seconds as count times buffer
// size.
constexpr int minBlankCount = 1;
constexpr int maxBlankCount = 40;
// The disk margin combo stores the exponent e and shows 1 << (e - 20) MB: 20 shows 1MB, 29 shows
// 512MB.
constexpr int minMarginExponent = 20;
constexpr int maxMarginExponent = 29;

void setSpoken(QWidget* w, const QString& spoken)
{
    // The property keeps the prefix with its trailing space, so spoken text can be joined straight
    // onto a value; the accessible name drops that space.
    w->setProperty(spokenProperty, spoken);
    w->setAccessibleName(spoken.trimmed());
}

QString spokenOf(const QObject* w)
{
    return w->property(spokenProperty).toString();
}

QLineEdit* addBox(QFormLayout* form, const QString& label, const QString& spoken, QWidget* parent)
{
    // The visible label goes into the form row; the spoken text is used only for speech and the
    // accessible name.
    auto* box = new QLineEdit(parent);
    setSpoken(box, spoken);
    form->addRow(label, box);
    return box;
}

QComboBox* addCombo(const QString& spoken, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    setSpoken(combo, spoken);
    return combo;
}

QCheckBox* addCheck(const QString& caption, QWidget* parent)
{
    auto* check = new QCheckBox(caption, parent);
    check->setAccessibleName(caption);
    return check;
}

QRadioButton* addOption(const QString& caption, const QString& spoken, QWidget* parent)
{
    auto* option = new QRadioButton(caption, parent);
    setSpoken(option, spoken);
    // The untrimmed prefix keeps a space between the group's phrase and the option's caption.
    option->setAccessibleName(spoken + caption);
    return option;
}

// Numbers as the boxes show them: "0.1", "3", "-50".
QString number(double v)
{
    // 'g' with 10 significant digits drops trailing zeros: 3.0 shows as "3", 0.4 as "0.4".
    return QString::number(v, 'g', 10);
}

void selectNearest(QComboBox* combo, double value)
{
    // Entries are collected in combo order, so the index nearestIndex returns is the combo index;
    // every entry's data must hold a number.
    std::vector<double> entries;
    for (int i = 0; i < combo->count(); ++i) {
        entries.push_back(combo->itemData(i).toDouble());
    }
    combo->setCurrentIndex(nearestIndex(entries, value));
}

// Each entry holds the device's shown name and, in serverNameRole, the
// server's stable name.
int fillDevices(QComboBox* combo, AudioBackend& audio, AudioDirection dir, const std::string& stored,
                 const std::string& storedServerName)
{
    combo->clear();
    // Entry 0 is the standard device, whose data is an empty string, so choosing it stores an
    // empty device name.
    combo->addItem(QStringLiteral("標準デバイス"), QString());
    std::vector<AudioDevice> devices;
    AudioError err;
    // If the listing fails, only the standard device is offered.
    if (audio.listDeviceEntries(dir, devices, err)) {
        for (const AudioDevice& d : devices) {
            combo->addItem(QString::fromStdString(d.name), QString::fromStdString(d.name));
            combo->setItemData(combo->count() - 1, QString::fromStdString(d.serverName), serverNameRole);
        }
    }
    // findChosenDevice indexes devices, and +1 skips the standard entry: a match at 2 selects
    // combo entry 3. Nothing stored gives -1, entry 0, and a return of 0.
    const int i = stored.empty() && storedServerName.empty() ? -1 : findChosenDevice(devices, stored, storedServerName);
    combo->setCurrentIndex(i < 0 ? 0 : i + 1);
    // A stored device the server no longer lists: OK changes to the standard device.
    return i < 0 && !(stored.empty() && storedServerName.empty()) ? -1 : combo->currentIndex();
}

// The recording list: the devices, the saved streams and the entry that asks
// for a URL, which holds no value but askUrlRole.
constexpr int askUrlRole = Qt::UserRole + 2;

// Returns the index that loadControls keeps as recDeviceLoaded_, which applyDevicesAndBuffers
// compares with on OK.
int fillRecordingSources(QComboBox* combo, AudioBackend& audio, const Settings& s,
                         const std::vector<SavedStream>& streams)
{
    int chosen = -1;
    if (!isStreamUrl(s.recDeviceName)) {
        chosen = fillDevices(combo, audio, AudioDirection::input, s.recDeviceName, s.recDeviceServerName);
    } else {
        // With a stream stored, the device list is filled as if nothing were stored, and
        // selectRecordingSource then selects the stream entry.
        fillDevices(combo, audio, AudioDirection::input, "", "");
    }
    addRecordingSources(combo, savedStreamSources(streams));
    if (isStreamUrl(s.recDeviceName)) {
        chosen = selectRecordingSource(combo, QString::fromStdString(s.recDeviceName));
    }
    // The ask entry is always last; askStream inserts new streams just before it.
    combo->addItem(QStringLiteral("ストリーム (URL)…"), QString());
    combo->setItemData(combo->count() - 1, true, askUrlRole);
    return chosen;
}

}  // namespace

frmSetting::frmSetting(const SettingsServices& program, SpeechPort& speech, MessagePort& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      program_(program), speech_(speech), messages_(messages)
{
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("その他の設定"));

    // Widgets are made in Tab order: devices and buffers, silence, fast play,
    // monitoring, song names, steps, disk and switches, then the buttons.
    QGroupBox* fraDevice = buildDeviceGroup();
    QGroupBox* fraBlank = buildBlankGroup();
    QGroupBox* fraFast = buildFastGroup();
    QGroupBox* fraMonitor = buildMonitorGroup();
    QGroupBox* fraAutoName = buildAutoNameGroup();
    QGroupBox* fraOther = buildOtherGroup();

    cmdOK = okButton(this);
    cmdCancel = cancelButton(this);
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    cmdHelp->setAccessibleName(QStringLiteral("ヘルプ"));

    // Three columns: devices and blanks on the left, fast play, monitoring and names in the
    // middle, the other switches on the right, spanning all rows.
    auto* grid = new QGridLayout;
    grid->addWidget(fraDevice, 0, 0);
    grid->addWidget(fraBlank, 1, 0, 2, 1);
    grid->addWidget(fraFast, 0, 1);
    grid->addWidget(fraMonitor, 1, 1);
    grid->addWidget(fraAutoName, 2, 1);
    grid->addWidget(fraOther, 0, 2, 3, 1, Qt::AlignTop);
    auto* buttons = buttonRow({cmdOK, cmdCancel, cmdHelp});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab follows the columns, top to bottom.
    setTabChain({cboRecDevice, cboPlayDevice, txtNumBuffers, cboBufferSize, chkTimeMachine, txtTimeMachineValue,
                 txtBlankLevel, cboBlankTime, chkAutoSongDelimiter, chkAutoSongDelimiterWithInterval,
                 txtAutoSongDelimiterInterval, chkBlankRecStop, cboBlankRecStopTime, optMomental, chkPlayAfterRewind,
                 optSticky, txtFastPlayCellTime, cboFastPlayRate, cboFastPlayRate2, optUseWaveInTime,
                 optUseMonitorTime, txtAutoNameLabel, optAutoNameNumber, txtAutoNameNumber, optAutoNameDate,
                 txtAdjustStep, txtAdjustStep2, cboDiskMargin, chkEndless, chkBeep, chkUseKeyHook,
                 chkUseMediaControls, chkMediaStopEndsRecording, cmdOK, cmdCancel, cmdHelp});

    // Runs last, because it connects to widgets made above and installs the event filter on every
    // focusable child already made.
    connectControls();
}

QGroupBox* frmSetting::buildDeviceGroup()
{
    auto* fraDevice = new QGroupBox(QStringLiteral("デバイスとバッファ"), this);
    auto* device = new QFormLayout(fraDevice);
    cboRecDevice = addCombo(QStringLiteral("録音デバイスの選択 "), fraDevice);
    device->addRow(QStringLiteral("録音デバイス"), cboRecDevice);
    cboPlayDevice = addCombo(QStringLiteral("再生デバイスの選択 "), fraDevice);
    device->addRow(QStringLiteral("再生デバイス"), cboPlayDevice);
    txtNumBuffers = addBox(device, QStringLiteral("基本バッファ数"), QStringLiteral("基本バッファ数の文字入力 "), fraDevice);
    cboBufferSize = addCombo(QStringLiteral("バッファサイズの選択 "), fraDevice);
    for (const char* s : bufferSizes) {
        cboBufferSize->addItem(QString::fromLatin1(s), QString::fromLatin1(s).toDouble());
    }
    lblBufferSizeInBytes = new QLabel(fraDevice);
    auto* bufferRow = new QHBoxLayout;
    bufferRow->addWidget(cboBufferSize);
    bufferRow->addWidget(lblBufferSizeInBytes);
    device->addRow(QStringLiteral("バッファサイズ"), bufferRow);
    chkTimeMachine = addCheck(QStringLiteral("タイムマシン機能"), fraDevice);
    device->addRow(chkTimeMachine);
    txtTimeMachineValue = addBox(device, QStringLiteral("タイムマシン時間(秒)"),
                                 QStringLiteral("タイムマシン時間(秒)の文字入力 "), fraDevice);
    return fraDevice;
}

QGroupBox* frmSetting::buildBlankGroup()
{
    auto* fraBlank = new QGroupBox(QStringLiteral("ブランク"), this);
    auto* blank = new QFormLayout(fraBlank);
    txtBlankLevel = addBox(blank, QStringLiteral("ブランクレベル(dB)"),
                           QStringLiteral("ブランクレベル(デシベル)の文字入力 "), fraBlank);
    cboBlankTime = addCombo(QStringLiteral("ブランク期間の選択 "), fraBlank);
    cboBlankRecStopTime = addCombo(QStringLiteral("自動録音停止するブランク期間の選択 "), fraBlank);
    // Both blank combos hold the counts 1 to 40 as data, so the same count can be shown in seconds
    // for either.
    for (int i = minBlankCount; i <= maxBlankCount; ++i) {
        cboBlankTime->addItem(QString::number(i), i);
        cboBlankRecStopTime->addItem(QString::number(i), i);
    }
    lblBlankTime2 = new QLabel(fraBlank);
    auto* blankRow = new QHBoxLayout;
    blankRow->addWidget(cboBlankTime);
    blankRow->addWidget(lblBlankTime2);
    blank->addRow(QStringLiteral("ブランク期間"), blankRow);
    chkAutoSongDelimiter = addCheck(QStringLiteral("ブランク検出による自動曲間挿入"), fraBlank);
    blank->addRow(chkAutoSongDelimiter);
    chkAutoSongDelimiterWithInterval = addCheck(QStringLiteral("一定時間毎に曲間挿入"), fraBlank);
    blank->addRow(chkAutoSongDelimiterWithInterval);
    txtAutoSongDelimiterInterval = addBox(blank, QStringLiteral("間隔(分)"),
                                          QStringLiteral("自動曲間挿入のインターバル(分)の文字入力 "), fraBlank);
    chkBlankRecStop = addCheck(QStringLiteral("下記以上のブランクで自動録音停止"), fraBlank);
    blank->addRow(chkBlankRecStop);
    lblBlankRecStopTime = new QLabel(fraBlank);
    auto* stopRow = new QHBoxLayout;
    stopRow->addWidget(cboBlankRecStopTime);
    stopRow->addWidget(lblBlankRecStopTime);
    blank->addRow(QStringLiteral("停止するブランク期間"), stopRow);
    return fraBlank;
}

QGroupBox* frmSetting::buildFastGroup()
{
    auto* fraFast = new QGroupBox(QStringLiteral("早送りと巻き戻し"), this);
    auto* fast = new QFormLayout(fraFast);
    auto* fraKeys = new QGroupBox(QStringLiteral("ボタンとキー"), fraFast);
    auto* keys = new QVBoxLayout(fraKeys);
    const QString keySpoken = QStringLiteral("早送りと巻き戻しのキー操作の選択 ");
    optMomental = addOption(QStringLiteral("押している間だけ"), keySpoken, fraKeys);
    optSticky = addOption(QStringLiteral("一度押したらそのまま"), keySpoken, fraKeys);
    chkPlayAfterRewind = addCheck(QStringLiteral("離したら再生"), fraKeys);
    chkPlayAfterRewind->setAccessibleName(QStringLiteral("早送りや巻き戻しのキーを離したら再生開始の切り替え"));
    keys->addWidget(optMomental);
    keys->addWidget(chkPlayAfterRewind);
    keys->addWidget(optSticky);
    fast->addRow(fraKeys);
    txtFastPlayCellTime = addBox(fast, QStringLiteral("単位（ミリ秒）"),
                                 QStringLiteral("早送りと巻き戻しの単位（ミリ秒）の文字入力 "), fraFast);
    cboFastPlayRate = addCombo(QStringLiteral("早送りと巻き戻しのスピードの選択 "), fraFast);
    cboFastPlayRate2 = addCombo(QStringLiteral("加速時の早送りや巻き戻しのスピード "), fraFast);
    // Ten speeds doubling from 1 to 512, the value kept as item data.
    for (int rate = 1; rate <= 512; rate *= 2) {
        cboFastPlayRate->addItem(QString::number(rate), rate);
        cboFastPlayRate2->addItem(QString::number(rate), rate);
    }
    fast->addRow(QStringLiteral("スピード（標準）(倍)"), cboFastPlayRate);
    fast->addRow(QStringLiteral("スピード（加速時）(倍)"), cboFastPlayRate2);
    return fraFast;
}

QGroupBox* frmSetting::buildMonitorGroup()
{
    auto* fraMonitor = new QGroupBox(QStringLiteral("モニタ中の録音関係のタイミング"), this);
    auto* monitor = new QVBoxLayout(fraMonitor);
    const QString monitorSpoken = QStringLiteral("モニタ中の録音関係のタイミングの選択 ");
    optUseWaveInTime = addOption(QStringLiteral("録音入力そのもの"), monitorSpoken, fraMonitor);
    optUseMonitorTime = addOption(QStringLiteral("モニタ"), monitorSpoken, fraMonitor);
    monitor->addWidget(optUseWaveInTime);
    monitor->addWidget(optUseMonitorTime);
    return fraMonitor;
}

QGroupBox* frmSetting::buildAutoNameGroup()
{
    auto* fraAutoName = new QGroupBox(QStringLiteral("自動曲名入力"), this);
    auto* autoName = new QFormLayout(fraAutoName);
    txtAutoNameLabel = addBox(autoName, QStringLiteral("文字"), QStringLiteral("自動曲名入力文字の文字入力 "), fraAutoName);
    const QString nameSpoken = QStringLiteral("自動曲名入力の選択 ");
    optAutoNameNumber = addOption(QStringLiteral("番号"), nameSpoken, fraAutoName);
    txtAutoNameNumber = new QLineEdit(fraAutoName);
    setSpoken(txtAutoNameNumber, QStringLiteral("自動曲名入力で使用する番号の文字入力 "));
    autoName->addRow(optAutoNameNumber, txtAutoNameNumber);
    optAutoNameDate = addOption(QStringLiteral("日時"), nameSpoken, fraAutoName);
    autoName->addRow(optAutoNameDate);
    return fraAutoName;
}

QGroupBox* frmSetting::buildOtherGroup()
{
    auto* fraOther = new QGroupBox(QStringLiteral("その他"), this);
    auto* other = new QFormLayout(fraOther);
    txtAdjustStep = addBox(other, QStringLiteral("微調整の刻み（秒）"), QStringLiteral("微調整の刻み(秒)の文字入力 "), fraOther);
    txtAdjustStep2 = addBox(other, QStringLiteral("加速時（秒）"), QStringLiteral("加速時の微調整の刻み(秒)の文字入力 "), fraOther);
    cboDiskMargin = addCombo(QStringLiteral("ディスク容量のマージンの選択 "), fraOther);
    for (int e = minMarginExponent; e <= maxMarginExponent; ++e) {
        cboDiskMargin->addItem(QStringLiteral("%1MB").arg(1 << (e - 20)), e);
    }
    other->addRow(QStringLiteral("ディスク容量のマージン"), cboDiskMargin);
    chkEndless = addCheck(QStringLiteral("エンドレス録音"), fraOther);
    other->addRow(chkEndless);
    chkBeep = addCheck(QStringLiteral("録音時過大入力でビープ"), fraOther);
    other->addRow(chkBeep);
    chkUseKeyHook = addCheck(QStringLiteral("ウインドウが下にあってもテンキーが使えるようにする"), fraOther);
    other->addRow(chkUseKeyHook);
    chkUseMediaControls = addCheck(QStringLiteral("メディアキーやほかのプログラムから再生を操作できるようにする"), fraOther);
    other->addRow(chkUseMediaControls);
    chkMediaStopEndsRecording = addCheck(QStringLiteral("メディアキーの停止で録音も止める"), fraOther);
    other->addRow(chkMediaStopEndsRecording);
    return fraOther;
}

void frmSetting::connectControls()
{
    // Each of these switches enables or disables another control, so each change reruns
    // updateDependents.
    for (QCheckBox* c : {chkTimeMachine, chkAutoSongDelimiterWithInterval, chkBlankRecStop, chkUseMediaControls}) {
        connect(c, &QCheckBox::toggled, this, &frmSetting::updateDependents);
    }
    for (QRadioButton* o : {optMomental, optSticky, optAutoNameNumber, optAutoNameDate}) {
        connect(o, &QRadioButton::toggled, this, &frmSetting::updateDependents);
    }
    // The buffer size changes the KB label and both blank-period labels, which are counts times
    // buffer seconds.
    for (QComboBox* c : {cboBufferSize, cboBlankTime, cboBlankRecStopTime}) {
        connect(c, &QComboBox::currentIndexChanged, this, &frmSetting::updateDependents);
    }
    // A new choice is spoken while the user moves through a combo.
    connect(cboBufferSize, &QComboBox::currentIndexChanged, this, [this] {
        if (cboBufferSize->hasFocus()) {
            speech_.speakText((cboBufferSize->currentText() + QStringLiteral("秒")).toStdString());
        }
    });
    for (QComboBox* c : {cboBlankTime, cboBlankRecStopTime}) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] {
            if (c->hasFocus()) {
                speech_.speakText((blankSeconds(c) + QStringLiteral("秒")).toStdString());
            }
        });
    }
    for (QComboBox* c : {cboFastPlayRate, cboFastPlayRate2}) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] {
            if (c->hasFocus()) {
                speech_.speakText((c->currentText() + QStringLiteral("倍")).toStdString());
            }
        });
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmSetting::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        if (help_) {
            help_(QStringLiteral("otherSettings.htm"));
        }
    });
    // Every focusable child gets the filter, so speakFocus hears each FocusIn and the Delete key
    // reaches removeSavedStream.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus) {
            w->installEventFilter(this);
        }
    }
}

int frmSetting::exec()
{
    // Reloaded on each run, so edits left by a Cancel are dropped and the device lists match what
    // the server lists now.
    loadControls();
    cboRecDevice->setFocus(Qt::OtherFocusReason);
    return QDialog::exec();
}

void frmSetting::loadControls()
{
    const Settings& s = program_.settings;
    // A working copy; askStream and removeSavedStream change only this copy until OK stores it.
    streams_ = s.savedStreams;
    recDeviceLoaded_ = fillRecordingSources(cboRecDevice, program_.audio, s, streams_);
    playDeviceLoaded_ =
        fillDevices(cboPlayDevice, program_.audio, AudioDirection::output, s.playDeviceName, s.playDeviceServerName);
    txtNumBuffers->setText(QString::number(s.numWaveOutBuffers));
    selectNearest(cboBufferSize, s.waveBufferSizeInTime);
    chkTimeMachine->setChecked(s.timeMachineOn);
    txtTimeMachineValue->setText(number(s.timeMachineValueInSecond));
    txtBlankLevel->setText(QString::number(s.blankLevelThreshold));
    selectNearest(cboBlankTime, s.blankCountThreshold);
    chkAutoSongDelimiter->setChecked(s.useAutoSongDelimiter);
    chkAutoSongDelimiterWithInterval->setChecked(s.useAutoSongDelimiterWithInterval);
    txtAutoSongDelimiterInterval->setText(QString::number(s.autoSongDelimiterInterval));
    chkBlankRecStop->setChecked(s.useBlankRecStop);
    selectNearest(cboBlankRecStopTime, s.blankCountRecStopThreshold);
    (s.isFastPlayMomental ? optMomental : optSticky)->setChecked(true);
    chkPlayAfterRewind->setChecked(s.playAfterRewind);
    txtFastPlayCellTime->setText(QString::number(s.fastPlayCellTimeInMilliSecond));
    selectNearest(cboFastPlayRate, s.fastPlayRate);
    selectNearest(cboFastPlayRate2, s.fastPlayRate2);
    (s.useMonitorTime ? optUseMonitorTime : optUseWaveInTime)->setChecked(true);
    // With no current window the name label is empty and the next number is 1.
    const frmMain* w = program_.windows.current();
    txtAutoNameLabel->setText(w ? QString::fromStdString(w->deck.tape.autoNameLabel) : QString());
    txtAutoNameNumber->setText(QString::number(w ? w->deck.tape.nextAutoNameNumber : 1));
    (s.useAutoNameDate ? optAutoNameDate : optAutoNameNumber)->setChecked(true);
    txtAdjustStep->setText(number(s.adjustStep));
    txtAdjustStep2->setText(number(s.adjustStep2));
    selectNearest(cboDiskMargin, s.freeSpaceMarginInBeki);
    chkEndless->setChecked(s.endlessEnabled);
    chkBeep->setChecked(s.inputOverBeep);
    chkUseKeyHook->setChecked(s.useKeyHook);
    // Which way the keypad comes on this desktop; a screen reader reads it
    // after the option's name.
    chkUseKeyHook->setAccessibleDescription(QString::fromStdString(program_.keypadWay()));
    chkUseMediaControls->setChecked(s.useMediaControls);
    chkMediaStopEndsRecording->setChecked(s.mediaStopEndsRecording);
    // Called at the end because setting a control to the value it already has emits no signal, and
    // labels would otherwise keep stale text.
    updateDependents();
}

double frmSetting::bufferSeconds() const
{
    return cboBufferSize->currentData().toDouble();
}

QString frmSetting::blankSeconds(const QComboBox* combo) const
{
    // Count times buffer seconds: a count of 5 with 0.4-second buffers shows "2".
    return number(combo->currentData().toInt() * bufferSeconds());
}

void frmSetting::updateDependents()
{
    const frmMain* w = program_.windows.current();
    // With no window open the built-in format gives the data rate for the KB label.
    const double bytesPerSecond = (w ? w->deck.tape.format : builtInFormat()).nAvgBytesPerSec;
    const double kb = std::nearbyint(WaveIo::bufferBytesFor(bytesPerSecond, bufferSeconds()) / 1024.0);
    lblBufferSizeInBytes->setText(QStringLiteral("秒 (= ") + number(kb) + QStringLiteral("KB)"));
    lblBlankTime2->setText(QStringLiteral("X バッファサイズ = ") + blankSeconds(cboBlankTime) + QStringLiteral("秒"));
    lblBlankRecStopTime->setText(QStringLiteral("X バッファサイズ = ") + blankSeconds(cboBlankRecStopTime) +
                                 QStringLiteral("秒"));
    txtTimeMachineValue->setEnabled(chkTimeMachine->isChecked());
    txtAutoSongDelimiterInterval->setEnabled(chkAutoSongDelimiterWithInterval->isChecked());
    cboBlankRecStopTime->setEnabled(chkBlankRecStop->isChecked());
    lblBlankRecStopTime->setEnabled(chkBlankRecStop->isChecked());
    chkPlayAfterRewind->setEnabled(optMomental->isChecked());
    txtAutoNameNumber->setEnabled(optAutoNameNumber->isChecked());
    chkMediaStopEndsRecording->setEnabled(chkUseMediaControls->isChecked());
}

// The raw texts and counts, turned into numbers and checked by validateOtherSettings in
// cmdOK_Click.
OtherSettingsInput frmSetting::enteredValues() const
{
    OtherSettingsInput in;
    in.numBuffers = txtNumBuffers->text().toStdString();
    in.timeMachineValue = txtTimeMachineValue->text().toStdString();
    in.blankLevel = txtBlankLevel->text().toStdString();
    in.fastPlayCellTime = txtFastPlayCellTime->text().toStdString();
    in.autoSongDelimiterInterval = txtAutoSongDelimiterInterval->text().toStdString();
    in.autoNameNumber = txtAutoNameNumber->text().toStdString();
    in.adjustStep = txtAdjustStep->text().toStdString();
    in.adjustStep2 = txtAdjustStep2->text().toStdString();
    in.useBlankRecStop = chkBlankRecStop->isChecked();
    in.blankCountThreshold = cboBlankTime->currentData().toInt();
    in.blankCountRecStopThreshold = cboBlankRecStopTime->currentData().toInt();
    return in;
}

void frmSetting::storeChosenDevices(Settings& s) const
{
    // The data is the device name or stream URL, empty for the standard device; the server names
    // come from serverNameRole.
    s.recDeviceName = cboRecDevice->currentData().toString().toStdString();
    s.playDeviceName = cboPlayDevice->currentData().toString().toStdString();
    s.recDeviceServerName = cboRecDevice->currentData(serverNameRole).toString().toStdString();
    s.playDeviceServerName = cboPlayDevice->currentData(serverNameRole).toString().toStdString();
}

bool frmSetting::applyDevicesAndBuffers(Settings& s, const OtherSettingsNumbers& n)
{
    // A device counts as changed when its index differs from the one loaded; a stored device that
    // was missing was loaded as -1, so it always counts as changed.
    const bool buffersChange = bufferSeconds() != s.waveBufferSizeInTime || n.numBuffers != s.numWaveOutBuffers ||
                               chkTimeMachine->isChecked() != s.timeMachineOn ||
                               n.timeMachineValue != s.timeMachineValueInSecond ||
                               cboRecDevice->currentIndex() != recDeviceLoaded_ ||
                               cboPlayDevice->currentIndex() != playDeviceLoaded_;
    if (buffersChange) {
        // The user is asked only when some window is busy; declining returns false and leaves
        // buffers and devices as they were.
        if (program_.windows.anyBusy() &&
            messages_.myMsgBox("バッファサイズ、バッファ数、タイムマシン設定、録音再生デバイスのいずれかが変更されました。\n"
                               "録音、モニタ、再生は停止されます。よろしいですか？",
                               vbOKCancel | vbExclamation, "") != vbOK) {
            return false;
        }
        // Every window is told before and after the new buffer values and devices are stored.
        for (frmMain* w : program_.windows.all()) {
            w->deck.waveIo.beforeBufferParamsChange();
        }
        s.waveBufferSizeInTime = bufferSeconds();
        s.numWaveOutBuffers = n.numBuffers;
        s.timeMachineOn = chkTimeMachine->isChecked();
        s.timeMachineValueInSecond = n.timeMachineValue;
        storeChosenDevices(s);
        for (frmMain* w : program_.windows.all()) {
            w->deck.waveIo.afterBufferParamsChange();
        }
    }
    return true;
}

void frmSetting::cmdOK_Click()
{
    const OtherSettingsInput in = enteredValues();
    OtherSettingsNumbers n;
    // A non-empty message means a typed value failed; it is shown and the dialog stays open.
    const std::string message = validateOtherSettings(in, n);
    if (!message.empty()) {
        messages_.myMsgBox(message, vbOKOnly | vbExclamation, "");
        return;
    }

    // The ask-URL entry cannot be stored as it is, so a URL is asked for first; cancelling or a
    // bad URL keeps the dialog open.
    if (cboRecDevice->currentData(askUrlRole).toBool() && !askStream()) {
        return;
    }
    Settings& s = program_.settings;
    s.savedStreams = streams_;
    if (!applyDevicesAndBuffers(s, n)) {
        return;
    }
    // The same device keeps the description it is shown by now, and a file
    // that lacked its stable name gains it.
    storeChosenDevices(s);
    s.blankLevelThreshold = n.blankLevel;
    s.blankCountThreshold = static_cast<std::int16_t>(in.blankCountThreshold);
    s.useAutoSongDelimiter = chkAutoSongDelimiter->isChecked();
    s.useAutoSongDelimiterWithInterval = chkAutoSongDelimiterWithInterval->isChecked();
    s.autoSongDelimiterInterval = n.autoSongDelimiterInterval;
    s.useBlankRecStop = chkBlankRecStop->isChecked();
    s.blankCountRecStopThreshold = static_cast<std::int16_t>(in.blankCountRecStopThreshold);
    s.playAfterRewind = chkPlayAfterRewind->isChecked();
    s.useMonitorTime = optUseMonitorTime->isChecked();
    s.useAutoNameDate = optAutoNameDate->isChecked();
    s.adjustStep = n.adjustStep;
    s.adjustStep2 = n.adjustStep2;
    s.freeSpaceMarginInBeki = static_cast<std::int16_t>(cboDiskMargin->currentData().toInt());
    s.endlessEnabled = chkEndless->isChecked();
    s.inputOverBeep = chkBeep->isChecked();
    s.useKeyHook = chkUseKeyHook->isChecked();
    s.useMediaControls = chkUseMediaControls->isChecked();
    s.mediaStopEndsRecording = chkMediaStopEndsRecording->isChecked();
    // The name label and number belong to the current window's tape, not to the program settings.
    if (frmMain* w = program_.windows.current()) {
        Tape& tape = w->deck.tape;
        const std::string label = txtAutoNameLabel->text().toStdString();
        // Only a changed label on a tape with a file marks the header as modified.
        if (tape.fileOpened && (label != tape.autoNameLabel)) {
            tape.headerIsModified = true;
        }
        tape.autoNameLabel = label;
        tape.nextAutoNameNumber = n.autoNameNumber;
    }

    const std::vector<frmMain*> open = program_.windows.all();
    // With no window open, the fast-play mode is stored in the settings directly.
    if (!open.empty()) {
        open.front()->deck.player.setFastPlayMomentalAll(optMomental->isChecked());
    } else {
        s.isFastPlayMomental = optMomental->isChecked();
    }
    s.fastPlayCellTimeInMilliSecond = n.fastPlayCellTime;
    s.fastPlayRate = static_cast<std::int16_t>(cboFastPlayRate->currentData().toInt());
    s.fastPlayRate2 = static_cast<std::int16_t>(cboFastPlayRate2->currentData().toInt());
    // Each open window gets the new fast-play values; windows with a file also redraw their
    // recording position.
    for (frmMain* w : open) {
        w->deck.player.setFastPlayParam(n.fastPlayCellTime, s.fastPlayRate, s.fastPlayRate2);
        if (w->deck.tape.fileOpened) {
            w->displays->updateRecPosDisplay();
        }
    }
    // The optional callback runs before the settings are saved.
    if (program_.applied) {
        program_.applied();
    }
    saveGeneralSettings(program_.ini, s);
    accept();
}

QString frmSetting::askText(const QString& prompt, const QString& title, const QString& initial, bool& cancelled)
{
    // When askText_ is set it replaces the input box.
    if (askText_) {
        return askText_(prompt, title, initial, cancelled);
    }
    frmInputBox box(speech_, this);
    return box.exec(prompt, title, initial, cancelled, false);
}

bool frmSetting::askStream()
{
    bool cancelled = false;
    const QString url = askText(QStringLiteral("録音するストリームのURLを入力してください。"),
                                QStringLiteral("ストリーム (URL)"), QStringLiteral("https://"), cancelled)
                            .trimmed();
    if (cancelled) {
        return false;
    }
    if (!isStreamUrl(url.toStdString())) {
        messages_.myMsgBox("「http://」か「https://」で始まるストリームのURLを入力してください。", vbOKOnly | vbExclamation,
                           "");
        return false;
    }
    // The caption is built from the URL with its user info masked, so a password in it is not
    // displayed.
    QString caption = streamCaption(QString::fromStdString(maskUrlUserInfo(url.toStdString())));
    // Saving under a name is offered only while fewer than maxSavedStreams streams are saved.
    if (static_cast<int>(streams_.size()) < maxSavedStreams &&
        messages_.myMsgBox("このストリームを名前を付けて保存しますか？", vbYesNo, "") == vbYes) {
        const QString name = askText(QStringLiteral("保存するストリームの名前を入力してください。"),
                                     QStringLiteral("ストリームの保存"), QString(), cancelled)
                                 .trimmed();
        if (!cancelled && !name.isEmpty()) {
            // A URL already saved is renamed rather than saved twice.
            auto same = std::find_if(streams_.begin(), streams_.end(),
                                     [&](const SavedStream& st) { return st.url == url.toStdString(); });
            if (same != streams_.end()) {
                same->name = name.toStdString();
            } else {
                streams_.push_back({name.toStdString(), url.toStdString()});
            }
            caption = streamCaption(name);
        }
    }
    // findData matches the item data, which holds the URL; the ask entry is excluded too, so it is
    // never relabelled.
    int i = cboRecDevice->findData(url);
    if (i < 0 || cboRecDevice->itemData(i, askUrlRole).toBool()) {
        // With 3 devices, the standard device, 1 stream and the ask entry, count is 6 and the new
        // entry goes in at 5, before the ask entry.
        i = cboRecDevice->count() - 1;  // before the entry that asks
        cboRecDevice->insertItem(i, caption, url);
        // An empty server name, so storeChosenDevices stores none for a stream.
        cboRecDevice->setItemData(i, QString(), serverNameRole);
    } else {
        cboRecDevice->setItemText(i, caption);
    }
    cboRecDevice->setCurrentIndex(i);
    return true;
}

bool frmSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        speakFocus(watched);
    }
    // Delete on the recording combo is always consumed, even when the entry is not a saved stream.
    if (watched == cboRecDevice && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeSavedStream();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSetting::removeSavedStream()
{
    const std::string url = cboRecDevice->currentData().toString().toStdString();
    // Only entries whose data matches a saved URL can be removed; devices and the ask entry are
    // left alone.
    const auto saved = std::find_if(streams_.begin(), streams_.end(), [&](const SavedStream& st) { return st.url == url; });
    if (saved == streams_.end()) {
        return;
    }
    if (messages_.myMsgBox("保存したストリーム「" + saved->name + "」を一覧から削除しますか？", vbYesNo, "") != vbYes) {
        return;
    }
    streams_.erase(saved);
    // The removed entry's place goes to the standard device, which is then announced.
    cboRecDevice->removeItem(cboRecDevice->currentIndex());
    cboRecDevice->setCurrentIndex(0);
    speech_.speakText(cboRecDevice->currentText().toStdString());
}

void frmSetting::speakFocus(QObject* control)
{
    QString text;
    // The buffer, blank and speed combos are spoken with their unit after the value, as the change
    // handlers do.
    if (control == cboBufferSize) {
        text = spokenOf(control) + cboBufferSize->currentText() + QStringLiteral("秒");
    } else if (control == cboBlankTime || control == cboBlankRecStopTime) {
        text = spokenOf(control) + blankSeconds(static_cast<QComboBox*>(control)) + QStringLiteral("秒");
    } else if (control == cboFastPlayRate || control == cboFastPlayRate2) {
        text = spokenOf(control) + static_cast<QComboBox*>(control)->currentText() + QStringLiteral("倍");
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        text = spokenOf(control) + combo->currentText();
    } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
        // The whole text is selected so that typing replaces it.
        box->selectAll();
        text = spokenOf(control) + box->text();
    } else if (control == chkPlayAfterRewind) {
        // This box has its own accessible name, which says more than its caption.
        speakCheckBox(speech_, chkPlayAfterRewind->accessibleName().toStdString(), chkPlayAfterRewind->isChecked());
        return;
    } else if (control == chkUseKeyHook) {
        // The state first, then how the keypad comes on this desktop.
        text = chkUseKeyHook->text() + (chkUseKeyHook->isChecked() ? QStringLiteral(" チェック ") : QStringLiteral(" チェックなし ")) +
               chkUseKeyHook->accessibleDescription();
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        speakCheckBox(speech_, check->text().toStdString(), check->isChecked());
        return;
    } else if (auto* option = qobject_cast<QRadioButton*>(control)) {
        // Options are spoken with their group's phrase before the caption.
        speakCheckBox(speech_, (spokenOf(control) + option->text()).toStdString(), option->isChecked());
        return;
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        text = button->accessibleName();
    } else {
        return;
    }
    speech_.speakFocusText(text.toStdString());
}

}  // namespace tavisto
