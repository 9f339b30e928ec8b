/*
 * Builds the modal MP3 settings dialog, moves values between Settings and its controls, and speaks
 * the controls for screen-reader users. showDialog calls loadSettings, which fills the three
 * bit-rate lists for the tape's sample rate with their signals blocked and sets the other controls
 * while filling_ is set. exec then runs, and storeSettings copies the choices back only on OK.
 * Every change signal rebuilds each control's accessible description through focusText, and
 * eventFilter speaks that same text on focus-in. updateControls enables either the constant-rate
 * row or the VBR rows, depending on chkVBR.
 */
#include "ui/export/frmMP3.h"

#include "ui/dialogs/dialogButtons.h"
#include "base/settings.h"
#include "base/speechPort.h"
#include "edit/mp3BitRates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavisto {
namespace {

// Appended after a bit-rate number in spoken and description text, so a value such as 128 is read
// with its unit rather than as a bare number.
const QString kKbps = QStringLiteral("ケービーピーエス");

// Makes an empty combo box for one bit-rate row, names it for screen readers after its label, and
// makes it the label's buddy so the label's mnemonic moves focus to it; setMP3CboBitRate fills it
// later.
QComboBox* bitRateList(QWidget* parent, QLabel* label)
{
    auto* list = new QComboBox(parent);
    list->setAccessibleName(label->text());
    label->setBuddy(list);
    return list;
}

// The item whose data equals value, else the first.
void selectByData(QComboBox* list, int value)
{
    // findData returns -1 when no item carries value. For example, a stored pre-emphasis of 2
    // matches none of the data 0, 1 and 3, so the first item is chosen instead.
    const int i = list->findData(value);
    list->setCurrentIndex(i >= 0 ? i : 0);
}

}  // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the default title-bar
// buttons, so the dialog ends through OK, Cancel or QDialog's Escape handling.
frmMP3::frmMP3(SpeechPort& speech, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), speech_(speech)
{
    setObjectName(QStringLiteral("frmMP3"));
    setWindowTitle(QStringLiteral("MP3設定"));
    setModal(true);

    // The controls are made in the Tab order.
    lblBitRate = new QLabel(QStringLiteral("ビットレート"), this);
    cboBitRate = bitRateList(this, lblBitRate);
    lblBitRate2 = new QLabel(QStringLiteral("kbps"), this);
    // Called here, between the constant bit-rate row and the VBR range rows, so its lists and
    // check boxes follow cboBitRate in the Tab order, matching the order the grid shows them in.
    buildChoiceLists();
    lblBitRateVBRMin = new QLabel(QStringLiteral("最低ビットレート"), this);
    cboBitRateVBRMin = bitRateList(this, lblBitRateVBRMin);
    lblBitRateVBRMin2 = new QLabel(QStringLiteral("kbps"), this);
    lblBitRateVBRMax = new QLabel(QStringLiteral("最高ビットレート"), this);
    cboBitRateVBRMax = bitRateList(this, lblBitRateVBRMax);
    lblBitRateVBRMax2 = new QLabel(QStringLiteral("kbps"), this);

    cmdOK = okButton(this);
    cmdCancel = cancelButton(this);

    auto* grid = controlGrid();
    auto* buttons = buttonRow({cmdOK, cmdCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Must come after every control above exists, since it installs filters on them and connects
    // their signals.
    connectControls();
}

void frmMP3::buildChoiceLists()
{
    lblOutputMode = new QLabel(QStringLiteral("出力モード"), this);
    cboOutputMode = new QComboBox(this);
    cboOutputMode->setAccessibleName(lblOutputMode->text());
    lblOutputMode->setBuddy(cboOutputMode);
    // Each mode's item carries its number as data; selectByData and storeSettings go by this data,
    // not by the row.
    const struct {
        const char* text;
        int mode;
    } modes[] = {{"モノラル", 0}, {"ステレオ", 1}, {"共包絡ステレオ", 2}, {"和差ステレオ", 3}};
    for (const auto& m : modes) {
        cboOutputMode->addItem(QString::fromUtf8(m.text), m.mode);
    }

    lblPreEmphasis = new QLabel(QStringLiteral("プリエンファシス"), this);
    cboPreEmphasis = new QComboBox(this);
    cboPreEmphasis->setAccessibleName(lblPreEmphasis->text());
    lblPreEmphasis->setBuddy(cboPreEmphasis);
    // The pre-emphasis data values are 0, 1 and 3, with no 2, so the stored value must be the item
    // data and not the row index.
    cboPreEmphasis->addItem(QStringLiteral("なし"), 0);
    cboPreEmphasis->addItem(QStringLiteral("50/15ms (CD-DA)"), 1);
    cboPreEmphasis->addItem(QStringLiteral("CCITT j.17"), 3);

    chkPsy = new QCheckBox(QStringLiteral("心理音響モデル演算"), this);
    chkPsy->setAccessibleName(chkPsy->text());
    chkVBR = new QCheckBox(QStringLiteral("VBR"), this);
    chkVBR->setAccessibleName(chkVBR->text());
    cboVBR = new QComboBox(this);
    cboVBR->setAccessibleName(QStringLiteral("VBR"));
    // Levels 0 to 9 are added without item data; the row index is the level, which is what
    // loadSettings sets and storeSettings reads.
    for (int level = 0; level <= 9; ++level) {
        cboVBR->addItem(QString::number(level));
    }
}

QGridLayout* frmMP3::controlGrid()
{
    auto* grid = new QGridLayout;
    int row = 0;
    // Puts the label, the control and an optional unit label in columns 0 to 2 of the current row,
    // then advances row; a null unit leaves column 2 empty.
    auto addRow = [&grid, &row](QWidget* label, QWidget* control, QWidget* unit) {
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        if (unit) {
            grid->addWidget(unit, row, 2);
        }
        ++row;
    };
    addRow(lblBitRate, cboBitRate, lblBitRate2);
    addRow(lblOutputMode, cboOutputMode, nullptr);
    addRow(lblPreEmphasis, cboPreEmphasis, nullptr);
    // The psycho-acoustic check box has no separate label, so it spans all three columns of its
    // own row; row++ keeps the following addRow calls below it.
    grid->addWidget(chkPsy, row++, 0, 1, 3);
    // chkVBR stands in the label column and acts as the label of the VBR level list.
    addRow(chkVBR, cboVBR, nullptr);
    addRow(lblBitRateVBRMin, cboBitRateVBRMin, lblBitRateVBRMin2);
    addRow(lblBitRateVBRMax, cboBitRateVBRMax, lblBitRateVBRMax2);
    return grid;
}

void frmMP3::connectControls()
{
    // Every choice control gets this dialog as its event filter, so eventFilter can speak its
    // focusText on focus-in; OK and Cancel are not in the list.
    for (QWidget* w : std::initializer_list<QWidget*>{cboBitRate, cboOutputMode, cboPreEmphasis, chkPsy, chkVBR,
                                                       cboVBR, cboBitRateVBRMin, cboBitRateVBRMax}) {
        w->installEventFilter(this);
    }
    // A changed bit rate is spoken as its value alone; the other lists say
    // their new text through the focus text when the focus comes back.
    for (QComboBox* list : {cboBitRate, cboBitRateVBRMin, cboBitRateVBRMax}) {
        // list is captured so the spoken value is the one that changed. Descriptions are refreshed
        // on every change, but speech is skipped while filling_ is set or when the list lacks
        // focus, such as after a change made from code.
        connect(list, &QComboBox::currentIndexChanged, this, [this, list](int) {
            refreshDescriptions();
            if (!filling_ && list->hasFocus()) {
                speech_.speakText((list->currentText() + kKbps).toStdString());
            }
        });
    }
    for (QComboBox* list : {cboOutputMode, cboPreEmphasis, cboVBR}) {
        connect(list, &QComboBox::currentIndexChanged, this, [this](int) { refreshDescriptions(); });
    }
    // Toggling VBR swaps which rows are enabled before refreshing the descriptions, which include
    // the box's checked state.
    connect(chkVBR, &QCheckBox::toggled, this, [this](bool) {
        updateControls();
        refreshDescriptions();
    });
    connect(chkPsy, &QCheckBox::toggled, this, [this](bool) { refreshDescriptions(); });
    // accept and reject end the exec loop in showDialog with Accepted or Rejected.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// mp3BitRateList gives the rates allowed at samplesPerSec, and nearestBitRate picks the one it
// treats as closest to wanted. The QSignalBlocker keeps clear, addItem and setCurrentIndex from
// emitting currentIndexChanged, so no description refresh or speech runs while the list is
// rebuilt. The blocker lifts only when quiet leaves scope, after the final selection has been
// made.
int frmMP3::setMP3CboBitRate(QComboBox* list, int samplesPerSec, int wanted)
{
    const std::vector<int> rates = mp3BitRateList(samplesPerSec);
    const int chosen = nearestBitRate(rates, wanted);
    const QSignalBlocker quiet(list);
    list->clear();
    for (int rate : rates) {
        list->addItem(QString::number(rate), rate);
    }
    list->setCurrentIndex(list->findData(chosen));
    return chosen;
}

void frmMP3::loadSettings(const Settings& s, int samplesPerSec, int channels)
{
    // filling_ marks the load so no bit-rate value is spoken while settings are applied; it is
    // cleared again at the end.
    filling_ = true;
    setMP3CboBitRate(cboBitRate, samplesPerSec, s.mp3BitRate);
    setMP3CboBitRate(cboBitRateVBRMin, samplesPerSec, s.mp3BitRateVBRMin);
    setMP3CboBitRate(cboBitRateVBRMax, samplesPerSec, s.mp3BitRateVBRMax);
    selectByData(cboOutputMode, s.mp3OutputMode);
    selectByData(cboPreEmphasis, s.mp3PreEmphasis);
    chkPsy->setChecked(s.mp3UsePsy);
    chkVBR->setChecked(s.mp3UseVBR);
    // An out-of-range stored level, such as 12 or -1, falls back to level 0.
    cboVBR->setCurrentIndex(s.mp3VBR >= 0 && s.mp3VBR <= 9 ? s.mp3VBR : 0);
    // A mono tape gives a mono file whatever the mode says.
    cboOutputMode->setEnabled(channels > 1);
    lblOutputMode->setEnabled(channels > 1);
    // Called explicitly because setChecked emits toggled only when the state changes; a stored VBR
    // state equal to the box's current one would otherwise leave the rows' enabling unset.
    updateControls();
    // Likewise refreshes the descriptions of controls whose values did not change and so sent no
    // signal.
    refreshDescriptions();
    filling_ = false;
}

void frmMP3::storeSettings(Settings& s) const
{
    // The bit rates are read back from the item text, which setMP3CboBitRate wrote as the same
    // number it stored as data.
    s.mp3BitRate = cboBitRate->currentText().toInt();
    s.mp3BitRateVBRMin = cboBitRateVBRMin->currentText().toInt();
    s.mp3BitRateVBRMax = cboBitRateVBRMax->currentText().toInt();
    // Output mode and pre-emphasis store item data; for example, the third pre-emphasis row stores
    // 3.
    s.mp3OutputMode = cboOutputMode->currentData().toInt();
    s.mp3PreEmphasis = cboPreEmphasis->currentData().toInt();
    s.mp3UsePsy = chkPsy->isChecked();
    s.mp3UseVBR = chkVBR->isChecked();
    s.mp3VBR = cboVBR->currentIndex();
}

bool frmMP3::showDialog(Settings& settings, int samplesPerSec, int channels)
{
    loadSettings(settings, samplesPerSec, channels);
    // Focus starts on the constant bit-rate list, the first control in the Tab order.
    cboBitRate->setFocus(Qt::OtherFocusReason);
    // exec blocks until OK accepts or Cancel or Escape rejects; on reject, settings are left
    // untouched.
    if (exec() != QDialog::Accepted) {
        return false;
    }
    storeSettings(settings);
    return true;
}

void frmMP3::updateControls()
{
    const bool vbr = chkVBR->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblBitRate, cboBitRate, lblBitRate2}) {
        w->setEnabled(!vbr);
    }
    // The VBR level list and the min and max range rows follow chkVBR, while chkVBR itself stays
    // enabled so the choice can be switched back.
    for (QWidget* w : std::initializer_list<QWidget*>{cboVBR, lblBitRateVBRMin, cboBitRateVBRMin, lblBitRateVBRMin2,
                                                      lblBitRateVBRMax, cboBitRateVBRMax, lblBitRateVBRMax2}) {
        w->setEnabled(vbr);
    }
}

QString frmMP3::focusText(QObject* control) const
{
    // The three bit-rate lists share one form: their label's text, a selection word, the current
    // value and kKbps.
    if (control == cboBitRate || control == cboBitRateVBRMin || control == cboBitRateVBRMax) {
        auto* list = static_cast<QComboBox*>(control);
        const QLabel* label = list == cboBitRate ? lblBitRate : list == cboBitRateVBRMin ? lblBitRateVBRMin
                                                                                           : lblBitRateVBRMax;
        return label->text() + QStringLiteral("の選択 ") + list->currentText() + kKbps;
    }
    if (control == cboOutputMode) {
        return QStringLiteral("出力モードの選択 ") + cboOutputMode->currentText();
    }
    if (control == cboPreEmphasis) {
        return QStringLiteral("プリエンファシスの選択 ") + cboPreEmphasis->currentText();
    }
    if (control == cboVBR) {
        return QStringLiteral("VBRの選択 ") + cboVBR->currentText();
    }
    // Check boxes report their text followed by a checked or an unchecked word.
    if (control == chkPsy || control == chkVBR) {
        auto* box = static_cast<QCheckBox*>(control);
        return box->text() + (box->isChecked() ? QStringLiteral(" チェック") : QStringLiteral(" チェックなし"));
    }
    // Other controls, such as the buttons, get an empty text, which eventFilter does not speak.
    return QString();
}

// Keeps each control's accessible description equal to what it says on focus, so a screen reader
// reading the description hears the current value.
void frmMP3::refreshDescriptions()
{
    for (QWidget* w : std::initializer_list<QWidget*>{cboBitRate, cboOutputMode, cboPreEmphasis, chkPsy, chkVBR,
                                                       cboVBR, cboBitRateVBRMin, cboBitRateVBRMax}) {
        w->setAccessibleDescription(focusText(w));
    }
}

bool frmMP3::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const QString text = focusText(watched);
        if (!text.isEmpty()) {
            speech_.speakFocusText(text.toStdString());
        }
    }
    // The event is always passed on, never consumed, so each control still handles its own focus
    // change normally.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tavisto
