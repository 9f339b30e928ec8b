/*
 * A modal dialog for choosing a recording format from four radio groups: format tag, sample rate,
 * bits and channels. Each button's id in its group is the value of the matching WaveFormat field,
 * so reading the dialog means taking each group's checked id. showDialog loads a record through
 * showFormatInDialog, runs the dialog, and on OK rebuilds the record with readFormatDialog, which
 * starts from the last record shown. Every click reruns optionChanged, which disables the bit
 * options for IMA ADPCM and refreshes the bytes-per-second label. An event filter on each option
 * speaks its name and checked state when it takes the focus.
 */
#include "ui/settings/frmFormat.h"

#include "engine/waveFormatChoice.h"
#include "ui/controls/radioTabStops.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavisto {

namespace {

// The spoken group name goes before the caption; ADPCM is spelt out so that
// a reader does not say it as one word.
QRadioButton* addOption(QGroupBox* frame, QButtonGroup* group, int value, const QString& caption,
                        const QString& spoken)
{
    // The button's id in group is value, so group->checkedId() later returns the field value with
    // no lookup table; frame must already own a layout, which addFrame gives it, or layout() would
    // be null here.
    auto* b = new QRadioButton(caption, frame);
    b->setAccessibleName(spoken);
    group->addButton(b, value);
    frame->layout()->addWidget(b);
    return b;
}

QGroupBox* addFrame(QWidget* parent, const QString& title)
{
    auto* frame = new QGroupBox(title, parent);
    // Built with frame as parent, this becomes the frame's layout, which is what addOption reaches
    // through frame->layout().
    new QVBoxLayout(frame);
    return frame;
}

}  // namespace

frmFormat::frmFormat(SpeechPort& speech, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), speech_(speech)
{
    setObjectName(QStringLiteral("frmFormat"));
    setWindowTitle(QStringLiteral("録音フォーマット"));
    // One group per frame keeps each frame exclusive on its own and lets button(id) and
    // checkedId() map values to options.
    tags_ = new QButtonGroup(this);
    rates_ = new QButtonGroup(this);
    bits_ = new QButtonGroup(this);
    channels_ = new QButtonGroup(this);

    fraType = addFrame(this, QStringLiteral("形式"));
    optPCM = addOption(fraType, tags_, WAVE_FORMAT_PCM, QStringLiteral("PCM"), QStringLiteral("形式 PCM"));
    optADPCM = addOption(fraType, tags_, WAVE_FORMAT_IMA_ADPCM, QStringLiteral("IMA ADPCM"),
                         QStringLiteral("形式 IMA AD PCM"));
    fraRate = addFrame(this, QStringLiteral("サンプルレート"));
    const QString rate = QStringLiteral("サンプルレート ");
    opt48k = addOption(fraRate, rates_, 48000, QStringLiteral("48kHz"), rate + QStringLiteral("48kHz"));
    opt44k = addOption(fraRate, rates_, 44100, QStringLiteral("44kHz"), rate + QStringLiteral("44kHz"));
    opt32k = addOption(fraRate, rates_, 32000, QStringLiteral("32kHz"), rate + QStringLiteral("32kHz"));
    opt22k = addOption(fraRate, rates_, 22050, QStringLiteral("22kHz"), rate + QStringLiteral("22kHz"));
    opt16k = addOption(fraRate, rates_, 16000, QStringLiteral("16kHz"), rate + QStringLiteral("16kHz"));
    opt11k = addOption(fraRate, rates_, 11025, QStringLiteral("11kHz"), rate + QStringLiteral("11kHz"));
    fraBits = addFrame(this, QStringLiteral("ビット数"));
    opt16Bit = addOption(fraBits, bits_, 16, QStringLiteral("16ビット"), QStringLiteral("ビット数 16ビット"));
    opt8Bit = addOption(fraBits, bits_, 8, QStringLiteral("8ビット"), QStringLiteral("ビット数 8ビット"));
    fraChannels = addFrame(this, QStringLiteral("チャンネル"));
    optStereo = addOption(fraChannels, channels_, 2, QStringLiteral("ステレオ"), QStringLiteral("チャンネル ステレオ"));
    optMono = addOption(fraChannels, channels_, 1, QStringLiteral("モノラル"), QStringLiteral("チャンネル モノラル"));

    lblBytesPerSecond = new QLabel(this);
    lblBytesPerSecond->setObjectName(QStringLiteral("lblBytesPerSecond"));
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setAccessibleName(QStringLiteral("OK"));
    cmdOK->setDefault(true);
    Command1 = new QPushButton(QStringLiteral("キャンセル"), this);
    Command1->setAccessibleName(QStringLiteral("キャンセル"));

    auto* frames = new QHBoxLayout;
    for (QGroupBox* f : {fraType, fraRate, fraBits, fraChannels}) {
        frames->addWidget(f, 0, Qt::AlignTop);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblBytesPerSecond);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // One Tab stop per frame, its checked option (arrows move inside it),
    // then OK and Cancel.
    setTabChain({optPCM, opt48k, opt16Bit, optStereo, cmdOK, Command1});

    for (QButtonGroup* g : {tags_, rates_, bits_, channels_}) {
        // idClicked comes from user clicks, not from setChecked, so showFormatInDialog calls
        // optionChanged itself after setting the options.
        connect(g, &QButtonGroup::idClicked, this, [this] { optionChanged(); });
        for (QAbstractButton* b : g->buttons()) {
            // Only the options are filtered, so only they are spoken on focus; the OK and Cancel
            // buttons are not.
            b->installEventFilter(this);
        }
    }
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // Only OK clears canceled; Cancel, Escape or closing the window leave the true that
        // showDialog set before exec.
        canceled = false;
        accept();
    });
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    // Checks one option in every group and fills the rate label, so the dialog is complete before
    // its first showDialog.
    showFormatInDialog(shown_);
}

void frmFormat::showFormatInDialog(const WaveFormat& f)
{
    shown_ = f;
    const bool adpcm = f.wFormatTag == WAVE_FORMAT_IMA_ADPCM;
    (adpcm ? optADPCM : optPCM)->setChecked(true);
    // A rate with no button, for example 8000, gets a null button and falls back to 11kHz.
    QAbstractButton* rate = rates_->button(f.nSamplesPerSec);
    (rate ? rate : opt11k)->setChecked(true);
    // For ADPCM the record's bit depth is ignored and the bit options keep their last choice; only
    // when none is checked yet, as on the first show, 16 bits is chosen.
    if (!adpcm) {
        (f.wBitsPerSample == 8 ? opt8Bit : opt16Bit)->setChecked(true);
    } else if (bits_->checkedId() < 0) {
        opt16Bit->setChecked(true);
    }
    (f.nChannels == 1 ? optMono : optStereo)->setChecked(true);
    optionChanged();
}

WaveFormat frmFormat::readFormatDialog() const
{
    // Fields the dialog has no options for start from the record last shown.
    WaveFormat f = shown_;
    f.wFormatTag = static_cast<std::int16_t>(tags_->checkedId());
    f.nSamplesPerSec = rates_->checkedId();
    f.nChannels = static_cast<std::int16_t>(channels_->checkedId());
    // For ADPCM the bit depth stays as it was in the shown record; the disabled bit options are
    // not read.
    if (f.wFormatTag != WAVE_FORMAT_IMA_ADPCM) {
        f.wBitsPerSample = static_cast<std::int16_t>(bits_->checkedId());
    }
    completeWaveFormat(f);
    return f;
}

bool frmFormat::showDialog(WaveFormat& f)
{
    // Reset before each run, so a leftover false from an earlier OK cannot count as acceptance.
    canceled = true;
    showFormatInDialog(f);
    (f.wFormatTag == WAVE_FORMAT_IMA_ADPCM ? optADPCM : optPCM)->setFocus(Qt::OtherFocusReason);
    exec();
    if (canceled) {
        return false;
    }
    f = readFormatDialog();
    return true;
}

void frmFormat::optionChanged()
{
    // The bit options keep their choice while disabled, for a return to PCM.
    const bool pcm = !optADPCM->isChecked();
    opt16Bit->setEnabled(pcm);
    opt8Bit->setEnabled(pcm);
    fraBits->setEnabled(pcm);
    // The label follows the options as they stand now, before OK, by building the record they
    // would give.
    const QString text = QString::fromStdString(getBytesPerSecondText(readFormatDialog()));
    lblBytesPerSecond->setText(text);
    lblBytesPerSecond->setAccessibleName(QStringLiteral("転送量 ") + text);
}

bool frmFormat::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* b = qobject_cast<QAbstractButton*>(watched)) {
            speakCheckBox(speech_, b->accessibleName().toStdString(), b->isChecked());
        }
    }
    // The event is passed on, never consumed, so focus handling goes on as usual.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tavisto
