/*
 * Edits a single extended timer entry in a modal dialog. editEntry copies the entry's fields into
 * the controls, rebuilds the recording-source list, and runs exec with entry_ pointing at the
 * caller's entry. When OK is pressed, confirm validates the fields in order and, only if all pass,
 * writes them through entry_ and lets the dialog close. entry_ is set only for the duration of
 * editEntry. The weekly check swaps which start fields are editable, and focus on fields and on
 * the source list is spoken.
 */
#include "ui/timer/frmExtTimerSetup.h"

#include "base/dateTime.h"
#include "base/messagePort.h"
#include "base/speechPort.h"
#include "engine/timerSchedule.h"
#include "ui/dialogs/dialogButtons.h"
#include "ui/timer/timerFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tavisto {
namespace {

// Unit labels for the five start fields, year through minute, also used in the spoken field names.
// The last one leads into the period row that follows.
const char* const kUnits[5] = {"年", "月", "日", "時", "分から"};


}  // namespace

// An empty now falls back to nowDate. chooseTape may be empty, in which case Browse leaves the
// tape name unchanged.
frmExtTimerSetup::frmExtTimerSetup(MessagePort& messages, SpeechPort& speech, std::function<double()> now,
                                   std::function<QString(const QString&)> chooseTape, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      messages_(messages),
      speech_(speech),
      now_(now ? std::move(now) : std::function<double()>(nowDate)),
      chooseTape_(std::move(chooseTape))
{
    setObjectName(QStringLiteral("frmExtTimerSetup"));
    // The controls are made in the Tab order.
    txtName = makeTimerField(this, QStringLiteral("txtName"), QStringLiteral("拡張タイマー設定の名称"));
    auto* start = buildStartRow();
    auto* period = buildPeriodRow();
    auto* days = makeWeekRow(this, chkWeekly, chkDay);
    txtTapeFname = makeTimerField(this, QStringLiteral("txtTapeFname"), QStringLiteral("テープファイル名（「/」で始まるフルパス）"));
    cmdBrowse = makeTimerButton(this, QStringLiteral("cmdBrowse"), QStringLiteral("参照"), QStringLiteral("テープファイルを参照"));
    auto* tape = new QHBoxLayout;
    tape->addWidget(txtTapeFname);
    tape->addWidget(cmdBrowse);
    txtAutoNameLabel = makeTimerField(this, QStringLiteral("txtAutoNameLabel"), QStringLiteral("自動曲名入力文字"));
    cboRecSource = new QComboBox(this);
    cboRecSource->setObjectName(QStringLiteral("cboRecSource"));
    cboRecSource->setAccessibleName(QStringLiteral("録音元"));
    // Lets eventFilter speak the selected source when the list gains focus.
    cboRecSource->installEventFilter(this);
    // A new choice is spoken while the user moves through the list.
    connect(cboRecSource, &QComboBox::currentIndexChanged, this, [this] {
        // While editEntry fills the list, the combo has no focus, so those programmatic index
        // changes stay silent.
        if (cboRecSource->hasFocus()) {
            speech_.speakText(cboRecSource->currentText().toStdString());
        }
    });
    cmdOK = makeTimerButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"), QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdCancel = makeTimerButton(this, QStringLiteral("cmdCancel"), QStringLiteral("キャンセル"), QStringLiteral("キャンセル"));
    auto* buttons = buttonRow({cmdOK, cmdCancel});

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名称"), txtName);
    form->addRow(QStringLiteral("開始"), start);
    form->addRow(QStringLiteral("長さ"), period);
    form->addRow(QString(), days);
    form->addRow(QStringLiteral("テープファイル名（「/」で始まるフルパス）"), tape);
    form->addRow(QStringLiteral("自動曲名入力文字"), txtAutoNameLabel);
    form->addRow(QStringLiteral("録音元"), cboRecSource);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connectControls();
}

// addDateFields fills txtRecStart[0..4] using this factory. Each field is named "txtRecStart(i)"
// and its spoken name ends with its unit.
QHBoxLayout* frmExtTimerSetup::buildStartRow()
{
    auto* start = new QHBoxLayout;
    addDateFields(this, start, txtRecStart, kUnits, [this](int i) {
        QLineEdit* f = makeTimerField(this, QStringLiteral("txtRecStart(%1)").arg(i),
                                 QStringLiteral("拡張タイマー録音開始 ") + QString::fromUtf8(kUnits[i]));
        f->setMaximumWidth(64);
        return f;
    });
    cmdToday = makeTimerButton(this, QStringLiteral("cmdToday"), QStringLiteral("今日"), QStringLiteral("録音開始日を今日にする"));
    cmdTomorrow =
        makeTimerButton(this, QStringLiteral("cmdTomorrow"), QStringLiteral("明日"), QStringLiteral("録音開始日を明日にする"));
    start->addWidget(cmdToday);
    start->addWidget(cmdTomorrow);
    start->addStretch();
    return start;
}

QHBoxLayout* frmExtTimerSetup::buildPeriodRow()
{
    txtPeriodHour = makeTimerField(this, QStringLiteral("txtPeriodHour"), QStringLiteral("拡張タイマー録音停止までの時間"));
    txtPeriodMinute = makeTimerField(this, QStringLiteral("txtPeriodMinute"), QStringLiteral("拡張タイマー録音停止までの　ふん"));
    auto* period = new QHBoxLayout;
    // Each field is followed by its unit label, and the label's buddy is the field, so the label's
    // mnemonic focuses it.
    for (auto [f, unitText] : {std::pair<QLineEdit*, const char*>{txtPeriodHour, "時間"}, {txtPeriodMinute, "分"}}) {
        f->setMaximumWidth(64);
        auto* unit = new QLabel(QString::fromUtf8(unitText), this);
        unit->setBuddy(f);
        period->addWidget(f);
        period->addWidget(unit);
    }
    period->addStretch();
    return period;
}

void frmExtTimerSetup::connectControls()
{
    // toggled fires for programmatic setChecked as well. editEntry still calls updateEnabling
    // itself, since an unchanged check state emits nothing.
    connect(chkWeekly, &QCheckBox::toggled, this, &frmExtTimerSetup::updateEnabling);
    // Only the whole-day part of the clock is used, plus 0 for Today or 1 for Tomorrow.
    auto setDay = [this](int daysFromToday) { setDateFields(txtRecStart, std::floor(now_()) + daysFromToday); };
    connect(cmdToday, &QPushButton::clicked, this, [setDay] { setDay(0); });
    connect(cmdTomorrow, &QPushButton::clicked, this, [setDay] { setDay(1); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        // An empty result, as on a cancelled file dialog, keeps the current text.
        const QString chosen = chooseTape_ ? chooseTape_(txtTapeFname->text()) : QString();
        if (!chosen.isEmpty()) {
            txtTapeFname->setText(chosen);
        }
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // The dialog closes only when confirm passes. On failure it stays open after confirm's
        // message.
        if (confirm()) {
            accept();
        }
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmExtTimerSetup::editEntry(const QString& title, ExtTimerEntry& entry)
{
    setWindowTitle(title);
    // entry_ is valid only until exec returns; it is cleared afterward so confirm can write
    // nothing outside this call.
    entry_ = &entry;
    txtName->setText(QString::fromStdString(entry.name));
    const DateParts p = splitDate(entry.startDate);
    const int parts[5] = {p.year, p.month, p.day, p.hour, p.minute};
    for (int i = 0; i < 5; ++i) {
        txtRecStart[i]->setText(QString::number(parts[i]));
    }
    txtPeriodHour->setText(QString::number(entry.periodHour));
    txtPeriodMinute->setText(QString::number(entry.periodMinute));
    chkWeekly->setChecked(entry.useWeeklyTimer);
    showWeekMask(chkDay, entry.weekMask);
    txtTapeFname->setText(QString::fromStdString(entry.tapeFName));
    txtAutoNameLabel->setText(QString::fromStdString(entry.autoNameLabel));
    // The list is rebuilt on each call. The first item carries empty data, and recSource stores
    // that data rather than the visible text.
    cboRecSource->clear();
    cboRecSource->addItem(QStringLiteral("その他の設定の録音デバイス"), QString());
    addRecordingSources(cboRecSource, sources_);
    if (selectRecordingSource(cboRecSource, QString::fromStdString(entry.recSource)) < 0) {
        // A device not there now (unplugged) stays the entry's choice.
        cboRecSource->addItem(QString::fromStdString(entry.recSource), QString::fromStdString(entry.recSource));
        cboRecSource->setCurrentIndex(cboRecSource->count() - 1);
    }
    updateEnabling();
    txtName->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    entry_ = nullptr;
    return ok;
}

// Weekly mode disables year, month, day and the Today and Tomorrow buttons, but leaves hour and
// minute editable. The day boxes are enabled only in weekly mode.
void frmExtTimerSetup::updateEnabling()
{
    const bool weekly = chkWeekly->isChecked();
    for (int i = 0; i < 3; ++i) {
        txtRecStart[i]->setEnabled(!weekly);
    }
    cmdToday->setEnabled(!weekly);
    cmdTomorrow->setEnabled(!weekly);
    for (QCheckBox* day : chkDay) {
        day->setEnabled(weekly);
    }
}

// Checks run in this order: weekly mode with no day checked, then the start date and time, then
// the period numbers, then the tape path. The first failure shows its message and returns false.
// Nothing is written to the entry until every check passes.
bool frmExtTimerSetup::confirm()
{
    const int mask = weekMaskOf(chkDay);
    auto refuse = [this](const char* text) {
        messages_.myMsgBox(text, vbOKOnly, "");
        return false;
    };
    if (chkWeekly->isChecked() && mask == 0) {
        return refuse("曜日を一つ以上チェックしてください");
    }
    double start = 0;
    auto t = [this](int i) { return txtRecStart[i]->text().toStdString(); };
    // The start fields are parsed even in weekly mode, when year, month and day are disabled.
    if (!parseDateFields(t(0), t(1), t(2), t(3), t(4), start)) {
        return refuse("録音開始日時が正しく入力されていません");
    }
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    if (!readWholeField(txtPeriodHour, hours) || !readWholeField(txtPeriodMinute, minutes)) {
        return refuse("録音時間が正しく入力されていません");
    }
    // A timer fires long after this dialog: a relative name would depend on
    // whatever folder the program was started from by then.
    const QString tape = txtTapeFname->text();
    // An empty tape name is accepted; anything else must start with "/".
    if (!tape.isEmpty() && !tape.startsWith(QLatin1Char('/'))) {
        return refuse("テープファイル名を指定する場合は「/」で始まるフルパスを指定してください");
    }
    if (entry_) {
        entry_->name = txtName->text().toStdString();
        entry_->startDate = start;
        entry_->periodHour = hours;
        entry_->periodMinute = minutes;
        entry_->useWeeklyTimer = chkWeekly->isChecked();
        entry_->weekMask = static_cast<std::int16_t>(mask);
        entry_->tapeFName = tape.toStdString();
        entry_->autoNameLabel = txtAutoNameLabel->text().toStdString();
        // Takes the item's data rather than its text, so the first item saves an empty string and
        // a re-added missing device keeps its stored name.
        entry_->recSource = cboRecSource->currentData().toString().toStdString();
        // Every entry confirmed here is saved as enabled, even one that was unchecked before
        // editing.
        entry_->enabled = true;
    }
    return true;
}

bool frmExtTimerSetup::eventFilter(QObject* watched, QEvent* event)
{
    // Speaks the source list's label with the current choice when it gains focus.
    if (event->type() == QEvent::FocusIn && watched == cboRecSource) {
        speech_.speakFocusText("録音元の選択 " + cboRecSource->currentText().toStdString());
    }
    auto* f = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::FocusIn && f) {
        const std::string value = f->text().toStdString();
        if (f == txtName) {
            speech_.speakFocusText("拡張タイマー設定の名称の文字入力 " + value);
        } else if (f == txtTapeFname || f == txtAutoNameLabel) {
            speech_.speakFocusText(f->accessibleName().toStdString() + " の文字入力 " + value);
        } else if (f == txtPeriodHour || f == txtPeriodMinute) {
            // Selects the whole number so that typing replaces it rather than appending to it.
            f->selectAll();
            speech_.speakFocusText(f->accessibleName().toStdString() + " " + value);
        } else {
            for (int i = 0; i < 5; ++i) {
                if (f == txtRecStart[i]) {
                    f->selectAll();
                    speakDateField(speech_, "拡張タイマー録音開始", i, value);
                }
            }
        }
    }
    // Always forwards the event, so focus speech never blocks normal handling.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tavisto
