/*
 * A non-modal volume dialog with record and playback gain rows (-40 to 20 dB, stored straight into
 * Settings), automatic mute and level switches, a recording-input list and mixerRowCount rows that
 * mirror a VolumeMixer. The dialog is set as the mixer's view. rowChanged, inputsChanged and
 * mixerFailed copy the mixer's state into the controls or show its error, with updating_ raised so
 * the control handlers do not send those values back to the mixer. User changes go to the mixer's
 * set and select calls. While the dialog is shown, a timer polls the mixer for outside changes;
 * hiding it stops the polling.
 */
#include "ui/volume/frmVolume.h"

#include "base/messagePort.h"
#include "ui/dialogs/dialogButtons.h"
#include "ui/accessibility/focusSpeaker.h"
#include "ui/dialogs/frmMsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavisto {

namespace {

// Gain limits in dB, shared by the sliders, the text boxes and the arrow buttons; setGain clamps
// every value into them.
constexpr int minGain = -40;
constexpr int maxGain = 20;
constexpr int gainPageStep = 5;
// How often changes made by other mixer programs are looked for.
constexpr int changePollMs = 250;

QString q(const std::string& s) { return QString::fromStdString(s); }

QSlider* makeSlider(QWidget* parent, const QString& name, int low, int high, int tick)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(low, high);
    s->setTickInterval(tick);
    s->setTickPosition(QSlider::TicksBelow);
    // The page step equals the tick interval, so PageUp or PageDown moves exactly one tick.
    s->setPageStep(tick);
    return s;
}

// The balance as spoken: its number, or "中央" in the middle.
QString balanceText(int balance)
{
    return balance == 0 ? QStringLiteral("中央") : QString::number(balance);
}

}  // namespace

frmVolume::frmVolume(Settings& settings, const ErrorLog& log, SpeechPort& speech, QWidget* parent)
    : QDialog(parent), mixer(settings, log), settings_(settings), speech_(speech)
{
    setObjectName(QStringLiteral("frmVolume"));
    setWindowTitle(QStringLiteral("Tavistoボリューム"));
    setModal(false);
    // A hidden or open volume dialog never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The controls are made in the Tab order.
    auto* fraDigital = new QGroupBox(QStringLiteral("デジタルボリューム"), this);
    fraDigital->setObjectName(QStringLiteral("fraDigital"));
    auto* digital = new QGridLayout(fraDigital);
    buildGainRow(digital, 0, QStringLiteral("Rec"), QStringLiteral("録音"), QStringLiteral("録音デジタルボリューム"),
                 chkRec, txtRec, updRecUp, updRecDown, sldRec);
    buildGainRow(digital, 1, QStringLiteral("Play"), QStringLiteral("再生"), QStringLiteral("再生デジタルボリューム"),
                 chkPlay, txtPlay, updPlayUp, updPlayDown, sldPlay);

    chkAutoMute = new QCheckBox(QStringLiteral("自動ミュート"), this);
    chkAutoMute->setObjectName(QStringLiteral("chkAutoMute"));
    chkAutoMute->setAccessibleName(chkAutoMute->text());
    chkAutoLevel = new QCheckBox(QStringLiteral("自動録音レベル調整"), this);
    chkAutoLevel->setObjectName(QStringLiteral("chkAutoLevel"));
    chkAutoLevel->setAccessibleName(chkAutoLevel->text());

    auto* lblInput = new QLabel(QStringLiteral("録音入力"), this);
    cboInput = new QComboBox(this);
    cboInput->setObjectName(QStringLiteral("cboInput"));
    cboInput->setAccessibleName(QStringLiteral("録音入力の選択"));
    lblInput->setBuddy(cboInput);
    // Filtered for focus speech; the gain text boxes and mixer-row controls are filtered where
    // they are built.
    for (QWidget* control : {static_cast<QWidget*>(chkRec), static_cast<QWidget*>(chkPlay),
                             static_cast<QWidget*>(cboInput)}) {
        control->installEventFilter(this);
    }

    auto* rows = new QGridLayout;
    for (int i = 0; i < mixerRowCount; ++i) {
        buildMixerRow(rows, i);
    }

    cmdOK = new QPushButton(QStringLiteral("閉じる"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAccessibleName(QStringLiteral("閉じる"));
    // Default button: Enter on a control the filter does not take closes the dialog by hiding it.
    cmdOK->setDefault(true);
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAccessibleName(QStringLiteral("ヘルプ"));

    auto* input = new QHBoxLayout;
    input->addWidget(lblInput);
    input->addWidget(cboInput, 1);
    auto* switches = new QHBoxLayout;
    switches->addWidget(chkAutoMute);
    switches->addWidget(chkAutoLevel);
    auto* buttons = buttonRow({cmdOK, cmdHelp});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraDigital);
    layout->addLayout(switches);
    layout->addLayout(input);
    layout->addLayout(rows);
    layout->addLayout(buttons);

    connectControls();

    changeTimer_ = new QTimer(this);
    changeTimer_->setInterval(changePollMs);
    // Started in showEvent and stopped in hideEvent, so polling happens only while the dialog is
    // visible.
    connect(changeTimer_, &QTimer::timeout, this, [this] { mixer.pollChanges(); });

    // The order matters: the view is set first, then every row is filled from the mixer, then the
    // gain and switch controls are loaded from Settings.
    mixer.setView(this);
    for (int i = 0; i < mixerRowCount; ++i) {
        rowChanged(i);
    }
    loadSettings();
}

void frmVolume::buildGainRow(QGridLayout* digital, int at, const QString& suffix, const QString& caption,
                             const QString& spoken, QCheckBox*& chk, QLineEdit*& txt, QToolButton*& up,
                             QToolButton*& down, QSlider*& sld)
{
    QWidget* fraDigital = digital->parentWidget();
    chk = new QCheckBox(caption, fraDigital);
    chk->setObjectName(QStringLiteral("chk") + suffix);
    chk->setAccessibleName(spoken);
    txt = new QLineEdit(fraDigital);
    txt->setObjectName(QStringLiteral("txt") + suffix);
    txt->setAccessibleName(spoken + QStringLiteral("の文字入力"));
    txt->setMaximumWidth(60);
    // Filtered for focus speech, Enter, the arrow and page keys, and focus-out, each of which
    // applies or steps the gain.
    txt->installEventFilter(this);
    // The up-down is for the mouse; by keyboard the text box's arrow keys
    // do the same, so it takes no place in the Tab order.
    const auto arrow = [&](Qt::ArrowType type, const QString& name, const QString& what) {
        auto* b = new QToolButton(fraDigital);
        b->setObjectName(QStringLiteral("upd") + suffix + name);
        b->setArrowType(type);
        b->setAccessibleName(spoken + what);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        // Half the text box's height, so the stacked up and down buttons together match it.
        b->setFixedHeight(txt->sizeHint().height() / 2);
        return b;
    };
    up = arrow(Qt::UpArrow, QStringLiteral("Up"), QStringLiteral("を上げる"));
    down = arrow(Qt::DownArrow, QStringLiteral("Down"), QStringLiteral("を下げる"));
    auto* upDown = new QVBoxLayout;
    upDown->setSpacing(0);
    upDown->addWidget(up);
    upDown->addWidget(down);
    sld = makeSlider(fraDigital, QStringLiteral("sld") + suffix, minGain, maxGain, gainPageStep);
    sld->setAccessibleName(spoken);
    digital->addWidget(chk, at, 0);
    digital->addWidget(txt, at, 1);
    digital->addLayout(upDown, at, 2);
    digital->addWidget(new QLabel(QStringLiteral("dB"), fraDigital), at, 3);
    digital->addWidget(sld, at, 4);
}

void frmVolume::buildMixerRow(QGridLayout* rows, int i)
{
    const QString n = QString::number(i);
    lblWinLevel[i] = new QLabel(this);
    lblWinLevel[i]->setObjectName(QStringLiteral("lblWinLevel") + n);
    sldWinLevel[i] = makeSlider(this, QStringLiteral("sldWinLevel") + n, 0, VolumeMixer::levelSliderMax, 10);
    lblWinBalance[i] = new QLabel(QStringLiteral("バランス"), this);
    lblWinBalance[i]->setObjectName(QStringLiteral("lblWinBalance") + n);
    sldWinBalance[i] = makeSlider(this, QStringLiteral("sldWinBalance") + n, -VolumeMixer::balanceSliderMax,
                                  VolumeMixer::balanceSliderMax, 25);
    chkWinMute[i] = new QCheckBox(QStringLiteral("ミュート"), this);
    chkWinMute[i]->setObjectName(QStringLiteral("chkWinMute") + n);
    lblWinLevel[i]->setBuddy(sldWinLevel[i]);
    lblWinBalance[i]->setBuddy(sldWinBalance[i]);
    rows->addWidget(lblWinLevel[i], i, 0);
    rows->addWidget(sldWinLevel[i], i, 1);
    rows->addWidget(lblWinBalance[i], i, 2);
    rows->addWidget(sldWinBalance[i], i, 3);
    rows->addWidget(chkWinMute[i], i, 4);

    // The new value is said here, once; Orca reads it from the slider.
    sldWinLevel[i]->setProperty(kSpeaksOwnValue, true);
    sldWinBalance[i]->setProperty(kSpeaksOwnValue, true);
    // Values that rowChanged sets arrive with updating_ true, so they are neither sent back to the
    // mixer nor spoken.
    connect(sldWinLevel[i], &QSlider::valueChanged, this, [this, i](int v) {
        if (!updating_) {
            mixer.setLevel(i, v);
            speech_.speakFocusText(std::to_string(v));
        }
    });
    connect(sldWinBalance[i], &QSlider::valueChanged, this, [this, i](int v) {
        if (!updating_) {
            mixer.setBalance(i, v);
            speech_.speakFocusText(balanceText(v).toStdString());
        }
    });
    for (QWidget* control : {static_cast<QWidget*>(sldWinLevel[i]), static_cast<QWidget*>(sldWinBalance[i]),
                             static_cast<QWidget*>(chkWinMute[i])}) {
        control->installEventFilter(this);
    }
    connect(chkWinMute[i], &QCheckBox::toggled, this, [this, i](bool on) {
        if (!updating_) {
            mixer.setMute(i, on);
        }
    });
}

void frmVolume::connectControls()
{
    for (const bool rec : {true, false}) {
        // Toggling stores the setting first, then enables or disables that row's text box, arrows
        // and slider.
        connect(rec ? chkRec : chkPlay, &QCheckBox::toggled, this, [this, rec](bool on) {
            (rec ? settings_.useRecVolume : settings_.usePlayVolume) = on;
            enableGain(rec, on);
        });
        // setGain blocks the slider's signals while it sets the value, so this connection does not
        // fire again.
        connect(rec ? sldRec : sldPlay, &QSlider::valueChanged, this, [this, rec](int v) { setGain(rec, v); });
        connect(rec ? updRecUp : updPlayUp, &QToolButton::clicked, this, [this, rec] { stepGain(rec, 1); });
        connect(rec ? updRecDown : updPlayDown, &QToolButton::clicked, this, [this, rec] { stepGain(rec, -1); });
    }
    // The setting is stored before applyAutoMute runs, so the mixer acts on the new value.
    connect(chkAutoMute, &QCheckBox::toggled, this, [this](bool on) {
        settings_.useAutoMute = on;
        mixer.applyAutoMute();
    });
    connect(chkAutoLevel, &QCheckBox::toggled, this, [this](bool on) { settings_.useAutoLevel = on; });
    // activated fires only on a user choice, and updating_ adds a guard during refills.
    connect(cboInput, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!updating_) {
            mixer.selectInput(index);
        }
    });
    // Closing only hides the dialog; it and its mixer stay for the next showVolume.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::hide);
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        if (help_) {
            help_(QStringLiteral("tavistoVolume.htm"));
        }
    });
}

// Clears the mixer's view, so the mixer does not keep this dialog as its view after it is
// destroyed.
frmVolume::~frmVolume() { mixer.setView(nullptr); }

void frmVolume::loadSettings()
{
    chkRec->setChecked(settings_.useRecVolume);
    chkPlay->setChecked(settings_.usePlayVolume);
    // chkRec and chkPlay are not blocked; if their state changes, the toggled handler writes the
    // same value back and sets enabling again.
    for (const bool rec : {true, false}) {
        enableGain(rec, rec ? settings_.useRecVolume : settings_.usePlayVolume);
        setGain(rec, rec ? settings_.recVolume : settings_.playVolume);
    }
    // Blocked so that loading does not call applyAutoMute or rewrite the settings.
    const QSignalBlocker a(chkAutoMute);
    const QSignalBlocker b(chkAutoLevel);
    chkAutoMute->setChecked(settings_.useAutoMute);
    chkAutoLevel->setChecked(settings_.useAutoLevel);
}

void frmVolume::showVolume()
{
    loadSettings();
    // A minimized dialog is restored rather than merely shown, then brought to the front.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void frmVolume::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The mixer is opened before the rows and inputs are read, so a re-shown dialog starts from
    // current values.
    mixer.ensureOpen();
    for (int i = 0; i < mixerRowCount; ++i) {
        rowChanged(i);
    }
    inputsChanged();
    changeTimer_->start();
}

void frmVolume::hideEvent(QHideEvent* event)
{
    changeTimer_->stop();
    QDialog::hideEvent(event);
}

void frmVolume::setGain(bool rec, int decibels)
{
    // Example: 25 becomes 20 and -50 becomes -40. The text is then selected, so typing replaces
    // it.
    const int db = std::clamp(decibels, minGain, maxGain);
    (rec ? settings_.recVolume : settings_.playVolume) = static_cast<std::int16_t>(db);
    QLineEdit* txt = rec ? txtRec : txtPlay;
    QSlider* sld = rec ? sldRec : sldPlay;
    txt->setText(QString::number(db));
    txt->selectAll();
    const QSignalBlocker block(sld);
    sld->setValue(db);
}

void frmVolume::enableGain(bool rec, bool on)
{
    QWidget* const controls[] = {rec ? txtRec : txtPlay, rec ? updRecUp : updPlayUp, rec ? updRecDown : updPlayDown,
                                 rec ? sldRec : sldPlay};
    for (QWidget* w : controls) {
        w->setEnabled(on);
    }
}

void frmVolume::stepGain(bool rec, int step)
{
    // Steps from the stored setting, so at 20 a step of +1 stays at 20.
    setGain(rec, (rec ? settings_.recVolume : settings_.playVolume) + step);
}

void frmVolume::applyGainText(bool rec)
{
    QLineEdit* txt = rec ? txtRec : txtPlay;
    bool ok = false;
    // Parsed as a decimal and clamped to ±1000 before rounding, so the int conversion stays in
    // range; setGain then limits it to the gain range. Example: "3.6" becomes 4. Text that does
    // not parse puts the stored value back.
    const double v = txt->text().trimmed().toDouble(&ok);
    if (ok) {
        setGain(rec, static_cast<int>(std::lround(std::clamp(v, -1000.0, 1000.0))));
    } else {
        setGain(rec, rec ? settings_.recVolume : settings_.playVolume);
    }
}

void frmVolume::speakFocus(QObject* control)
{
    QString text;
    // Check boxes are spoken with their checked state through speakCheckBox and nothing else is
    // said.
    if (control == chkRec || control == chkPlay) {
        const auto* box = static_cast<QCheckBox*>(control);
        speakCheckBox(speech_, box->accessibleName().toStdString(), box->isChecked());
        return;
    }
    if (control == cboInput) {
        text = cboInput->accessibleName() + QStringLiteral(" ") + cboInput->currentText();
    } else if (control == txtRec || control == txtPlay) {
        const auto* box = static_cast<QLineEdit*>(control);
        text = box->accessibleName() + QStringLiteral(" ") + box->text();
    }
    // The search over the mixer rows stops once a text is found or a mute box has been spoken.
    for (int i = 0; i < mixerRowCount && text.isEmpty(); ++i) {
        if (control == sldWinLevel[i]) {
            text = sldWinLevel[i]->accessibleName() + QStringLiteral(" ") + QString::number(sldWinLevel[i]->value());
        } else if (control == sldWinBalance[i]) {
            text = sldWinBalance[i]->accessibleName() + QStringLiteral(" ") + balanceText(sldWinBalance[i]->value());
        } else if (control == chkWinMute[i]) {
            speakCheckBox(speech_, chkWinMute[i]->accessibleName().toStdString(), chkWinMute[i]->isChecked());
            return;
        }
    }
    // A control that matches nothing here says nothing.
    if (!text.isEmpty()) {
        speech_.speakFocusText(text.toStdString());
    }
}

bool frmVolume::eventFilter(QObject* watched, QEvent* event)
{
    // Focus is spoken for every filtered control; only the two gain text boxes get the handling
    // after this.
    if (event->type() == QEvent::FocusIn) {
        speakFocus(watched);
    }
    if (watched != txtRec && watched != txtPlay) {
        return QDialog::eventFilter(watched, event);
    }
    const bool rec = watched == txtRec;
    // Leaving the box applies its text as Enter does. Handled keys return true so the line edit
    // does not also act on them; arrows step by 1 and page keys by 5.
    if (event->type() == QEvent::FocusOut) {
        applyGainText(rec);
    } else if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            applyGainText(rec);
            return true;
        case Qt::Key_Up:
            stepGain(rec, 1);
            return true;
        case Qt::Key_Down:
            stepGain(rec, -1);
            return true;
        case Qt::Key_PageUp:
            stepGain(rec, gainPageStep);
            return true;
        case Qt::Key_PageDown:
            stepGain(rec, -gainPageStep);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmVolume::rowChanged(int i)
{
    const MixerRow& r = mixer.row(i);
    // Raised for the whole refresh, so the slider and mute handlers do not send these values back
    // to the mixer.
    updating_ = true;
    lblWinLevel[i]->setText(q(r.label));
    lblWinLevel[i]->setEnabled(r.enabled);
    sldWinLevel[i]->setEnabled(r.enabled);
    sldWinLevel[i]->setValue(r.level);
    sldWinLevel[i]->setAccessibleName(q(r.tag) + QStringLiteral("のボリューム"));
    lblWinBalance[i]->setEnabled(r.stereo);
    sldWinBalance[i]->setEnabled(r.stereo);
    sldWinBalance[i]->setValue(r.balance);
    sldWinBalance[i]->setAccessibleName(q(r.tag) + QStringLiteral("のバランス"));
    chkWinMute[i]->setEnabled(r.hasMute);
    chkWinMute[i]->setChecked(r.mute);
    chkWinMute[i]->setAccessibleName(q(r.tag) + QStringLiteral("のミュート"));
    for (QWidget* w : {static_cast<QWidget*>(lblWinLevel[i]), static_cast<QWidget*>(sldWinLevel[i]),
                       static_cast<QWidget*>(lblWinBalance[i]), static_cast<QWidget*>(sldWinBalance[i]),
                       static_cast<QWidget*>(chkWinMute[i])}) {
        // A row the mixer marks not visible hides all five of its controls, which also takes them
        // out of the Tab order.
        w->setVisible(r.visible);
    }
    updating_ = false;
}

void frmVolume::inputsChanged()
{
    updating_ = true;
    // The list is rebuilt only when its count, texts or line ids differ from the mixer's inputs.
    // The current index is set from the mixer in either case.
    bool same = cboInput->count() == static_cast<int>(mixer.inputs().size());
    for (int k = 0; same && k < cboInput->count(); ++k) {
        const MixerInput& in = mixer.inputs()[static_cast<std::size_t>(k)];
        same = cboInput->itemText(k) == q(in.name) && cboInput->itemData(k).toULongLong() == in.lineId;
    }
    if (!same) {
        // Refilling the list is no choice of the user's: only the entry it ends on is heard.
        const QSignalBlocker quiet(cboInput);
        cboInput->clear();
        for (const MixerInput& in : mixer.inputs()) {
            cboInput->addItem(q(in.name), static_cast<qulonglong>(in.lineId));
        }
    }
    cboInput->setCurrentIndex(mixer.selectedInput());
    updating_ = false;
}

void frmVolume::mixerFailed(const std::string& text)
{
    // The mixer's error is shown as a modal exclamation box over this dialog.
    frmMsgBox box(speech_, this);
    box.exec(q(text), vbOKOnly | vbExclamation, QString());
}

}  // namespace tavisto
