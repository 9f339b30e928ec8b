/*
 * A modal dialog for the tape size settings. One check box allows larger maximum song and block
 * counts for new tapes, and two boxes hold those counts. Two read-only boxes show used/maximum
 * songs and blocks of the current tape. exec loads a NewTapeSettings into result_ and the
 * controls. confirm validates the boxes and writes result_ back on OK only. An event filter on the
 * five controls selects a box's text and speaks its prefix and contents, or the check box's state,
 * whenever focus arrives.
 */
#include "ui/settings/frmExtendedSetting.h"

#include "tape/tape.h"
#include "ui/dialogs/dialogButtons.h"
#include "ui/settings/settingFields.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tavisto {

namespace {

// Accepted range for both new-tape counts. 32767 is the largest value an int16_t holds, which is
// the type the counts are stored in.
constexpr double minLimit = 10;
constexpr double maxLimit = 32767;

// The spoken prefix of each box, kept as a property so that the focus text
// and the accessible name come from one place.
const char* const spokenPrefix = "tavistoSpoken";

// The label is returned through the reference parameter. Making it the box's buddy lets the
// label's shortcut move focus to the box.
QLineEdit* addBox(QGridLayout* grid, int row, QLabel*& label, const QString& caption, const QString& spoken,
                  QWidget* parent)
{
    label = new QLabel(caption, parent);
    auto* box = new QLineEdit(parent);
    box->setProperty(spokenPrefix, spoken);
    box->setAccessibleName(spoken);
    label->setBuddy(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

}  // namespace

frmExtendedSetting::frmExtendedSetting(SpeechPort& speech, MessagePort& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), speech_(speech), messages_(messages)
{
    setObjectName(QStringLiteral("frmExtendedSetting"));
    setWindowTitle(QStringLiteral("高度な設定"));
    chkExtendNumSongs = new QCheckBox(QStringLiteral("最大曲数と最大ブロック数を増やす"), this);
    chkExtendNumSongs->setAccessibleName(chkExtendNumSongs->text());
    auto* grid = new QGridLayout;
    txtNewTapeMaxMarkers = addBox(grid, 0, lblNewTapeMaxMarkers, QStringLiteral("新規テープファイルの最大曲数"),
                                  QStringLiteral("新規テープファイルの最大曲数の文字入力"), this);
    txtNewTapeMaxBlocks = addBox(grid, 1, lblNewTapeMaxBlocks, QStringLiteral("新規テープファイルの最大ブロック数"),
                                 QStringLiteral("新規テープファイルの最大ブロック数の文字入力"), this);
    txtMaxMarkers = addBox(grid, 2, lblMaxMarkers, QStringLiteral("現在のテープファイルの最大曲数と使用量"),
                           QStringLiteral("現在のテープファイルの最大曲数と使用量"), this);
    txtMaxBlocks = addBox(grid, 3, lblMaxBlocks, QStringLiteral("現在のテープファイルの最大ブロック数と使用量"),
                          QStringLiteral("現在のテープファイルの最大ブロック数と使用量"), this);
    // Read-only but still focusable, so Tab reaches them and their usage is spoken.
    for (QLineEdit* usage : {txtMaxMarkers, txtMaxBlocks}) {
        usage->setReadOnly(true);
    }
    cmdOK = okButton(this);
    cmdCancel = cancelButton(this);
    auto* buttons = buttonRow({cmdOK, cmdCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkExtendNumSongs);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The dialog is kept at its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(chkExtendNumSongs, txtNewTapeMaxMarkers);
    setTabOrder(txtNewTapeMaxMarkers, txtNewTapeMaxBlocks);
    setTabOrder(txtNewTapeMaxBlocks, txtMaxMarkers);
    setTabOrder(txtMaxMarkers, txtMaxBlocks);
    setTabOrder(txtMaxBlocks, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(chkExtendNumSongs, &QCheckBox::toggled, this, &frmExtendedSetting::enableNewTapeBoxes);
    connect(cmdOK, &QPushButton::clicked, this, &frmExtendedSetting::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The same object filters all five controls; eventFilter tells them apart by type.
    for (QWidget* w : {static_cast<QWidget*>(chkExtendNumSongs), static_cast<QWidget*>(txtNewTapeMaxMarkers),
                       static_cast<QWidget*>(txtNewTapeMaxBlocks), static_cast<QWidget*>(txtMaxMarkers),
                       static_cast<QWidget*>(txtMaxBlocks)}) {
        w->installEventFilter(this);
    }
}

bool frmExtendedSetting::exec(NewTapeSettings& s, const Tape* tape)
{
    // Starting from a copy of s means fields the dialog does not edit pass through unchanged.
    result_ = s;
    chkExtendNumSongs->setChecked(s.newTapeExtendNumSongs);
    txtNewTapeMaxMarkers->setText(QString::number(s.newTapeMaxMarkers));
    txtNewTapeMaxBlocks->setText(QString::number(s.newTapeMaxBlocks));
    // setChecked emits toggled only when the state changes. updateDisplay calls enableNewTapeBoxes
    // directly, so the boxes match the check box either way.
    updateDisplay(tape);
    chkExtendNumSongs->setFocus(Qt::OtherFocusReason);
    // On cancel, s is left exactly as it came in.
    if (QDialog::exec() != QDialog::Accepted) {
        return false;
    }
    s = result_;
    return true;
}

void frmExtendedSetting::updateDisplay(const Tape* tape)
{
    const bool open = tape && tape->fileOpened;
    // Example: 12 songs used of 100 shows "12/100". Without an open tape the boxes are emptied and
    // disabled.
    txtMaxMarkers->setText(open ? QStringLiteral("%1/%2").arg(tape->numMarkers).arg(tape->maxMarkers) : QString());
    txtMaxBlocks->setText(open ? QStringLiteral("%1/%2").arg(tape->getNumUsedBlocks()).arg(tape->maxBlocks)
                               : QString());
    txtMaxMarkers->setEnabled(open);
    txtMaxBlocks->setEnabled(open);
    enableNewTapeBoxes();
}

void frmExtendedSetting::enableNewTapeBoxes()
{
    const bool on = chkExtendNumSongs->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblNewTapeMaxMarkers), static_cast<QWidget*>(txtNewTapeMaxMarkers),
                       static_cast<QWidget*>(lblNewTapeMaxBlocks), static_cast<QWidget*>(txtNewTapeMaxBlocks)}) {
        w->setEnabled(on);
    }
}

// Works on a local copy, so a failed check leaves result_ as it was and the dialog stays open.
void frmExtendedSetting::confirm()
{
    NewTapeSettings s = result_;
    s.newTapeExtendNumSongs = chkExtendNumSongs->isChecked();
    // With the check box off, the boxes are neither read nor checked, and the counts keep their
    // earlier values.
    if (s.newTapeExtendNumSongs) {
        const struct {
            QLineEdit* box;
            QLabel* label;
            std::int16_t* value;
        } fields[] = {{txtNewTapeMaxMarkers, lblNewTapeMaxMarkers, &s.newTapeMaxMarkers},
                      {txtNewTapeMaxBlocks, lblNewTapeMaxBlocks, &s.newTapeMaxBlocks}};
        for (const auto& f : fields) {
            double v = 0;
            const std::string message = validateNumberField(f.box->text().toStdString(),
                                                            f.label->text().toStdString(), minLimit, maxLimit, v);
            // A nonempty message means the value failed. The box is focused with its text
            // selected, and the later box is not checked.
            if (!message.empty()) {
                messages_.myMsgBox(message, vbOKOnly, "");
                f.box->setFocus(Qt::OtherFocusReason);
                f.box->selectAll();
                return;
            }
            *f.value = static_cast<std::int16_t>(std::nearbyint(v));
        }
    }
    result_ = s;
    accept();
}

bool frmExtendedSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            box->selectAll();
            // Example: the new-tape song box holding 100 is spoken as its spoken prefix, a space,
            // then "100".
            speech_.speakFocusText((box->property(spokenPrefix).toString() + QLatin1Char(' ') + box->text()).toStdString());
        } else if (watched == chkExtendNumSongs) {
            speakCheckBox(speech_, chkExtendNumSongs->text().toStdString(), chkExtendNumSongs->isChecked());
        }
    }
    // The event always goes on to the base filter, so focus handling itself is unchanged.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tavisto
