/*
 * Edits the simple timer: how recording starts (four choices), how it stops (three choices), the
 * start and stop dates, a period, and weekly days. editTimer sets timer_, loads the setting
 * through fill and runs exec. On OK, confirm validates every field and writes the setting back
 * through timer_. updateEnabling holds the rules linking the start choice to the allowed stop
 * choices and to which fields are editable. It runs after fill and after every user click on a
 * radio button or on the weekly check. Focus on radio buttons and fields is spoken through
 * speakFocus.
 */
#include "ui/timer/frmTimer.h"

#include "base/dateTime.h"
#include "base/messagePort.h"
#include "base/speechPort.h"
#include "engine/timerSchedule.h"
#include "ui/dialogs/dialogButtons.h"
#include "ui/timer/timerFields.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace tavisto {
namespace {

// Unit labels shared by the start and stop date rows.
const char* const kUnits[5] = {"年", "月", "日", "時", "分"};

QString number(int n)
{
    return QString::number(n);
}


}  // namespace

frmTimer::frmTimer(MessagePort& messages, SpeechPort& speech, std::function<double()> now, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      messages_(messages),
      speech_(speech),
      now_(now ? std::move(now) : std::function<double()>(nowDate))
{
    setObjectName(QStringLiteral("frmTimer"));
    setWindowTitle(QStringLiteral("簡単タイマー設定"));

    // The controls are made in the Tab order.
    auto* startFrame = buildStartGroup();
    auto* stopFrame = buildStopGroup();

    cmdOK = makeTimerButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"), QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdCancel = makeTimerButton(this, QStringLiteral("cmdCancel"), QStringLiteral("キャンセル"), QStringLiteral("キャンセル"));
    cmdHelp = makeTimerButton(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), QStringLiteral("ヘルプ"));
    auto* buttons = buttonRow({cmdOK, cmdCancel, cmdHelp});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(startFrame);
    layout->addWidget(stopFrame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connectControls();
}

// Creates a timer field capped at 64 pixels wide, which is enough for one date or period number.
QLineEdit* frmTimer::makeField(const QString& name, const QString& accessible)
{
    QLineEdit* field = makeTimerField(this, name, accessible);
    field->setMaximumWidth(64);
    return field;
}

// Builds five fields named prefix(0) to prefix(4), each spoken as speechLabel plus its unit,
// followed by the given Today and Tomorrow buttons.
QHBoxLayout* frmTimer::dateRow(QLineEdit** fields, const QString& prefix, const QString& speechLabel,
                               QPushButton* today, QPushButton* tomorrow)
{
    auto* row = new QHBoxLayout;
    addDateFields(this, row, fields, kUnits, [&](int i) {
        return makeField(prefix + QStringLiteral("(%1)").arg(i),
                         speechLabel + QStringLiteral(" ") + QString::fromUtf8(kUnits[i]));
    });
    row->addWidget(today);
    row->addWidget(tomorrow);
    row->addStretch();
    return row;
}

QGroupBox* frmTimer::buildStartGroup()
{
    auto* startFrame = new QGroupBox(QStringLiteral("自動録音開始"), this);
    optRecStartNone = new QRadioButton(QStringLiteral("なし"), startFrame);
    optRecStartOnNextStartup = new QRadioButton(QStringLiteral("次に起動されたら自動的に録音開始"), startFrame);
    optRecStartOnEveryStartup = new QRadioButton(QStringLiteral("起動される度に自動的に録音開始"), startFrame);
    optRecStartAtTime = new QRadioButton(QStringLiteral("指定された時刻になったら録音開始"), startFrame);
    cmdRecStartToday = makeTimerButton(this, QStringLiteral("cmdRecStartToday"), QStringLiteral("今日"),
                                  QStringLiteral("録音開始日を今日にする"));
    cmdRecStartTomorrow = makeTimerButton(this, QStringLiteral("cmdRecStartTomorrow"), QStringLiteral("明日"),
                                     QStringLiteral("録音開始日を明日にする"));
    auto* days = makeWeekRow(startFrame, chkWeekly, chkDay);
    auto* startLayout = new QVBoxLayout(startFrame);
    // Each choice gets a spoken name prefixed with its group's title and is filtered so that
    // speakFocus can read it.
    for (QRadioButton* o : {optRecStartNone, optRecStartOnNextStartup, optRecStartOnEveryStartup, optRecStartAtTime}) {
        o->setAccessibleName(QStringLiteral("自動録音開始の選択 ") + o->text());
        o->installEventFilter(this);
        startLayout->addWidget(o);
    }
    startLayout->addLayout(
        dateRow(txtRecStart, QStringLiteral("txtRecStart"), QStringLiteral("自動録音開始"), cmdRecStartToday,
                cmdRecStartTomorrow));
    startLayout->addLayout(days);
    return startFrame;
}

QGroupBox* frmTimer::buildStopGroup()
{
    auto* stopFrame = new QGroupBox(QStringLiteral("自動録音停止"), this);
    optRecStopNone = new QRadioButton(QStringLiteral("なし"), stopFrame);
    optRecStopPeriod = new QRadioButton(QStringLiteral("録音開始から"), stopFrame);
    optRecStopAtTime = new QRadioButton(QStringLiteral("指定された時刻になったら録音停止"), stopFrame);
    txtPeriodHour = makeField(QStringLiteral("txtPeriodHour"), QStringLiteral("自動録音開始から停止までの時間"));
    txtPeriodMinute = makeField(QStringLiteral("txtPeriodMinute"), QStringLiteral("自動録音開始から停止までの ふん"));
    // Kept as members so that updateEnabling can grey the unit labels together with the period
    // fields.
    lblPeriodHour_ = new QLabel(QStringLiteral("時間"), stopFrame);
    lblPeriodHour_->setBuddy(txtPeriodHour);
    lblPeriodMinute_ = new QLabel(QStringLiteral("分後"), stopFrame);
    lblPeriodMinute_->setBuddy(txtPeriodMinute);
    cmdRecStopToday = makeTimerButton(this, QStringLiteral("cmdRecStopToday"), QStringLiteral("今日"),
                                 QStringLiteral("録音停止日を今日にする"));
    cmdRecStopTomorrow = makeTimerButton(this, QStringLiteral("cmdRecStopTomorrow"), QStringLiteral("明日"),
                                    QStringLiteral("録音停止日を明日にする"));
    auto* periodRow = new QHBoxLayout;
    // The period choice sits on the same row as its hours and minutes fields.
    periodRow->addWidget(optRecStopPeriod);
    periodRow->addWidget(txtPeriodHour);
    periodRow->addWidget(lblPeriodHour_);
    periodRow->addWidget(txtPeriodMinute);
    periodRow->addWidget(lblPeriodMinute_);
    periodRow->addStretch();
    auto* stopLayout = new QVBoxLayout(stopFrame);
    for (QRadioButton* o : {optRecStopNone, optRecStopPeriod, optRecStopAtTime}) {
        o->setAccessibleName(QStringLiteral("自動録音停止の選択 ") + o->text());
        o->installEventFilter(this);
    }
    stopLayout->addWidget(optRecStopNone);
    stopLayout->addLayout(periodRow);
    stopLayout->addWidget(optRecStopAtTime);
    stopLayout->addLayout(dateRow(txtRecStop, QStringLiteral("txtRecStop"), QStringLiteral("自動録音停止"),
                                  cmdRecStopToday, cmdRecStopTomorrow));
    return stopFrame;
}

void frmTimer::connectControls()
{
    for (QRadioButton* o : {optRecStartNone, optRecStartOnNextStartup, optRecStartOnEveryStartup, optRecStartAtTime,
                            optRecStopNone, optRecStopPeriod, optRecStopAtTime}) {
        // clicked is emitted only for user action, not for setChecked. So the choices that
        // updateEnabling forces do not call it again.
        connect(o, &QRadioButton::clicked, this, &frmTimer::updateEnabling);
    }
    connect(chkWeekly, &QCheckBox::clicked, this, &frmTimer::updateEnabling);
    connect(cmdRecStartToday, &QPushButton::clicked, this, [this] { setDay(txtRecStart, 0); });
    connect(cmdRecStartTomorrow, &QPushButton::clicked, this, [this] { setDay(txtRecStart, 1); });
    connect(cmdRecStopToday, &QPushButton::clicked, this, [this] { setDay(txtRecStop, 0); });
    connect(cmdRecStopTomorrow, &QPushButton::clicked, this, [this] { setDay(txtRecStop, 1); });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (confirm()) {
            accept();
        }
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        if (help_) {
            help_(QStringLiteral("timerRecording.htm"));
        }
    });
}

// timer_ is set only while the dialog runs, so confirm writes back only during this call.
bool frmTimer::editTimer(TimerSetting& timer)
{
    timer_ = &timer;
    fill(timer);
    const bool ok = exec() == QDialog::Accepted;
    timer_ = nullptr;
    return ok;
}

void frmTimer::fill(const TimerSetting& timer)
{
    QRadioButton* start[4] = {optRecStartNone, optRecStartOnNextStartup, optRecStartOnEveryStartup,
                              optRecStartAtTime};
    // Stored modes outside 0 to 3 fall back to "none".
    start[timer.recStartMode >= 0 && timer.recStartMode <= 3 ? timer.recStartMode : 0]->setChecked(true);
    // The array order is by stored number, not screen order: 1 means stop at time and 2 means stop
    // after a period, which matches the numbers confirm writes.
    QRadioButton* stop[3] = {optRecStopNone, optRecStopAtTime, optRecStopPeriod};
    stop[timer.recStopMode >= 0 && timer.recStopMode <= 2 ? timer.recStopMode : 0]->setChecked(true);
    const DateParts s = splitDate(timer.recStartDate);
    const DateParts e = splitDate(timer.recStopDate);
    const int startParts[5] = {s.year, s.month, s.day, s.hour, s.minute};
    const int stopParts[5] = {e.year, e.month, e.day, e.hour, e.minute};
    for (int i = 0; i < 5; ++i) {
        txtRecStart[i]->setText(number(startParts[i]));
        txtRecStop[i]->setText(number(stopParts[i]));
    }
    txtPeriodHour->setText(number(timer.periodHour));
    txtPeriodMinute->setText(number(timer.periodMinute));
    chkWeekly->setChecked(timer.useWeeklyTimer);
    showWeekMask(chkDay, timer.weekMask);
    updateEnabling();
}

// With start "none", the stop can be "none" or "at time", and "period" is forced to "none". With
// next startup, the stop can be "none" or "period", and "at time" is forced to "none". Every
// startup and start at time both force "period". For example, choosing start at time with stop
// "none" checks period and disables the other two stop choices.
void frmTimer::updateEnabling()
{
    // What the start allows of the stop, and the choice forced on it.
    if (optRecStartNone->isChecked()) {
        if (optRecStopPeriod->isChecked()) {
            optRecStopNone->setChecked(true);
        }
    } else if (optRecStartOnNextStartup->isChecked()) {
        if (optRecStopAtTime->isChecked()) {
            optRecStopNone->setChecked(true);
        }
    } else {
        optRecStopPeriod->setChecked(true);
    }
    optRecStopNone->setEnabled(optRecStartNone->isChecked() || optRecStartOnNextStartup->isChecked());
    optRecStopAtTime->setEnabled(optRecStartNone->isChecked());
    optRecStopPeriod->setEnabled(!optRecStartNone->isChecked());

    const bool atTime = optRecStartAtTime->isChecked();
    const bool weekly = chkWeekly->isChecked();
    // Weekly mode disables year, month and day but keeps hour and minute editable. The weekly
    // check and the day boxes apply only when starting at a set time.
    for (int i = 0; i < 3; ++i) {
        txtRecStart[i]->setEnabled(atTime && !weekly);
    }
    txtRecStart[3]->setEnabled(atTime);
    txtRecStart[4]->setEnabled(atTime);
    cmdRecStartToday->setEnabled(atTime && !weekly);
    cmdRecStartTomorrow->setEnabled(atTime && !weekly);
    chkWeekly->setEnabled(atTime);
    for (QCheckBox* day : chkDay) {
        day->setEnabled(atTime && weekly);
    }
    const bool stopAtTime = optRecStopAtTime->isChecked();
    for (QLineEdit* field : txtRecStop) {
        field->setEnabled(stopAtTime);
    }
    cmdRecStopToday->setEnabled(stopAtTime);
    cmdRecStopTomorrow->setEnabled(stopAtTime);
    const bool period = optRecStopPeriod->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{txtPeriodHour, txtPeriodMinute, lblPeriodHour_,
                                                      lblPeriodMinute_}) {
        w->setEnabled(period);
    }
}

// Uses only the whole-day part of the clock, plus 0 for Today or 1 for Tomorrow.
void frmTimer::setDay(QLineEdit* const fields[5], int daysFromToday)
{
    setDateFields(fields, std::floor(now_()) + daysFromToday);
}

// Checks run in order: weekday, start date, stop date, then period. The first failure shows its
// message and keeps the dialog open. The weekday check applies only when weekly mode is used with
// a start at a set time.
bool frmTimer::confirm()
{
    const int mask = weekMaskOf(chkDay);
    auto refuse = [this](const char* text) {
        messages_.myMsgBox(text, vbOKOnly, "");
        return false;
    };
    if (chkWeekly->isChecked() && optRecStartAtTime->isChecked() && mask == 0) {
        return refuse("曜日を一つ以上チェックしてください");
    }
    auto text = [](QLineEdit* const fields[5], int i) { return fields[i]->text().toStdString(); };
    double start = 0;
    double stop = 0;
    // Both date rows and the period are parsed whatever modes are chosen, including fields that
    // are disabled.
    if (!parseDateFields(text(txtRecStart, 0), text(txtRecStart, 1), text(txtRecStart, 2), text(txtRecStart, 3),
                         text(txtRecStart, 4), start)) {
        return refuse("録音開始日時が正しく入力されていません");
    }
    if (!parseDateFields(text(txtRecStop, 0), text(txtRecStop, 1), text(txtRecStop, 2), text(txtRecStop, 3),
                         text(txtRecStop, 4), stop)) {
        return refuse("録音停止日時が正しく入力されていません");
    }
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    if (!readWholeField(txtPeriodHour, hours) || !readWholeField(txtPeriodMinute, minutes)) {
        return refuse("録音時間が正しく入力されていません");
    }
    // Without timer_, a passing validation is the whole result.
    if (!timer_) {
        return true;
    }
    // Start numbers: 0 none, 1 next startup, 2 every startup, 3 at time. These are the same
    // indexes fill reads.
    timer_->recStartMode = optRecStartOnNextStartup->isChecked()    ? 1
                           : optRecStartOnEveryStartup->isChecked() ? 2
                           : optRecStartAtTime->isChecked()         ? 3
                                                                    : 0;
    // Stop numbers: 0 none, 1 at time, 2 after a period.
    timer_->recStopMode = optRecStopPeriod->isChecked() ? 2 : optRecStopAtTime->isChecked() ? 1 : 0;
    timer_->recStartDate = start;
    timer_->recStopDate = stop;
    timer_->periodHour = hours;
    timer_->periodMinute = minutes;
    timer_->useWeeklyTimer = chkWeekly->isChecked();
    timer_->weekMask = static_cast<std::int16_t>(mask);
    return true;
}

bool frmTimer::eventFilter(QObject* watched, QEvent* event)
{
    // Every focus-in on a filtered control goes to speakFocus. The event is still passed on to the
    // base class.
    if (event->type() == QEvent::FocusIn) {
        speakFocus(watched);
    }
    return QDialog::eventFilter(watched, event);
}

void frmTimer::speakFocus(QObject* control)
{
    // A radio button is spoken as its prefixed name with its checked state.
    if (auto* option = qobject_cast<QRadioButton*>(control)) {
        speakCheckBox(speech_, option->accessibleName().toStdString(), option->isChecked());
        return;
    }
    auto* field = qobject_cast<QLineEdit*>(control);
    if (!field) {
        return;
    }
    // Selects all of the text first, so that typing replaces the number.
    field->selectAll();
    const std::string value = field->text().toStdString();
    // Matches the field against every start and stop date field; each control is at most one of
    // them, so at most one is spoken.
    for (int i = 0; i < 5; ++i) {
        if (field == txtRecStart[i]) {
            speakDateField(speech_, "自動録音開始", i, value);
        } else if (field == txtRecStop[i]) {
            speakDateField(speech_, "自動録音停止", i, value);
        }
    }
    // The period fields are spoken with their own labels and the current value.
    if (field == txtPeriodHour) {
        speech_.speakFocusText("自動録音開始から停止までの時間 " + value);
    } else if (field == txtPeriodMinute) {
        speech_.speakFocusText("自動録音開始から停止までの ふん " + value);
    }
}

}  // namespace tavisto
