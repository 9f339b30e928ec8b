#include "ui/timer/frmTimer.h"

#include "base/dateTime.h"
#include "engine/timerSchedule.h"
#include "support/recordingMessagePort.h"
#include "support/recordingSpeechPort.h"
#include "qtApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tavisto {
namespace {

class TimerDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    test::RecordingMessagePort messages;
    test::RecordingSpeechPort speech;
    // Sunday 2026-12-13 10:00.
    frmTimer dialog{messages, speech, [] { return makeDate({2026, 12, 13, 10, 0, 0}); }};
    TimerSetting timer;

    // Opens the dialog, lets act change it once it shows, then presses OK
    // (and Cancel when OK was refused, so the test never hangs).
    bool runWith(const std::function<void()>& act)
    {
        QTimer::singleShot(0, &dialog, [this, act] {
            act();
            dialog.cmdOK->click();
            if (dialog.isVisible()) {
                dialog.cmdCancel->click();
            }
        });
        return dialog.editTimer(timer);
    }
};

TEST_F(TimerDialog, TheStartOptionDecidesWhichStopsAndFieldsAreOpen)
{
    struct Case {
        QRadioButton* frmTimer::*start;
        bool weekly;
        bool stopNone, stopAtTime, stopPeriod;  // enabled
        QRadioButton* frmTimer::*forcedStop;    // checked afterwards, from "at time"
        bool startDate, startTime, days;
    } cases[] = {
        {&frmTimer::optRecStartNone, false, true, true, false, &frmTimer::optRecStopAtTime, false, false, false},
        {&frmTimer::optRecStartOnNextStartup, false, true, false, true, &frmTimer::optRecStopNone, false, false, false},
        {&frmTimer::optRecStartOnEveryStartup, false, false, false, true, &frmTimer::optRecStopPeriod, false, false,
         false},
        {&frmTimer::optRecStartAtTime, false, false, false, true, &frmTimer::optRecStopPeriod, true, true, false},
        {&frmTimer::optRecStartAtTime, true, false, false, true, &frmTimer::optRecStopPeriod, false, true, true},
    };
    for (const Case& c : cases) {
        runWith([&] {
            dialog.optRecStopAtTime->setChecked(true);
            dialog.chkWeekly->setChecked(c.weekly);
            (dialog.*c.start)->click();
            EXPECT_EQ(dialog.optRecStopNone->isEnabled(), c.stopNone);
            EXPECT_EQ(dialog.optRecStopAtTime->isEnabled(), c.stopAtTime);
            EXPECT_EQ(dialog.optRecStopPeriod->isEnabled(), c.stopPeriod);
            EXPECT_TRUE((dialog.*c.forcedStop)->isChecked()) << (dialog.*c.start)->text().toStdString();
            EXPECT_EQ(dialog.txtRecStart[0]->isEnabled(), c.startDate);
            EXPECT_EQ(dialog.cmdRecStartToday->isEnabled(), c.startDate);
            EXPECT_EQ(dialog.txtRecStart[3]->isEnabled(), c.startTime);
            EXPECT_EQ(dialog.chkDay[0]->isEnabled(), c.days);
            EXPECT_EQ(dialog.txtRecStop[0]->isEnabled(), dialog.optRecStopAtTime->isChecked());
            EXPECT_EQ(dialog.txtPeriodHour->isEnabled(), dialog.optRecStopPeriod->isChecked());
        });
    }
}

TEST_F(TimerDialog, OkRefusesBadInputInOrderAndKeepsTheSetting)
{
    struct Case {
        const char* what;
        std::function<void(frmTimer&)> spoil;
        const char* message;
    } cases[] = {
        {"weekly without a day",
         [](frmTimer& d) {
             d.optRecStartAtTime->click();
             d.chkWeekly->click();
         },
         "曜日を一つ以上チェックしてください"},
        {"30 February", [](frmTimer& d) { d.txtRecStart[2]->setText("30"); d.txtRecStart[1]->setText("2"); },
         "録音開始日時が正しく入力されていません"},
        {"an empty start minute", [](frmTimer& d) { d.txtRecStart[4]->clear(); },
         "録音開始日時が正しく入力されていません"},
        {"a disabled stop field holding 25 o'clock", [](frmTimer& d) { d.txtRecStop[3]->setText("25"); },
         "録音停止日時が正しく入力されていません"},
        {"letters in the period", [](frmTimer& d) { d.txtPeriodMinute->setText("abc"); },
         "録音時間が正しく入力されていません"},
        {"a negative period", [](frmTimer& d) { d.txtPeriodHour->setText("-1"); },
         "録音時間が正しく入力されていません"},
    };
    for (const Case& c : cases) {
        timer = TimerSetting{};
        timer.recStartDate = makeDate({2026, 12, 20, 9, 0, 0});
        timer.recStopDate = timer.recStartDate;
        messages.shown.clear();
        EXPECT_FALSE(runWith([&] { c.spoil(dialog); })) << c.what;
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].text, c.message) << c.what;
        EXPECT_EQ(timer.recStartMode, 0) << c.what;
    }
}

TEST_F(TimerDialog, OkStoresAWeeklyTimerThatSchedulesItsNextStart)
{
    timer.recStartDate = makeDate({2026, 12, 1, 0, 0, 0});
    timer.recStopDate = timer.recStartDate;
    ASSERT_TRUE(runWith([&] {
        dialog.optRecStartAtTime->click();
        dialog.chkWeekly->click();
        dialog.chkDay[0]->setChecked(true);  // Sunday
        dialog.txtRecStart[3]->setText("9");
        dialog.txtRecStart[4]->setText("0");
        dialog.txtPeriodHour->setText("0");
        dialog.txtPeriodMinute->setText("55");
    }));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(timer.recStartMode, 3);
    EXPECT_EQ(timer.recStopMode, 2);
    EXPECT_TRUE(timer.useWeeklyTimer);
    EXPECT_EQ(timer.weekMask, 2);
    EXPECT_EQ(timer.periodMinute, 55);

    TimerSchedule schedule;
    schedule.simple = timer;
    schedule.scheduleTimers(makeDate({2026, 12, 13, 10, 0, 0}));
    EXPECT_EQ(schedule.getTimerDescription({}), "基本タイマー 2026年12月20日9時0分に録音開始、55分後に停止");
}

TEST_F(TimerDialog, TodayAndTomorrowSetTheDateAndCancelStoresNothing)
{
    timer.recStartMode = 0;
    timer.recStartDate = makeDate({2020, 1, 1, 7, 30, 0});
    timer.recStopDate = timer.recStartDate;
    QTimer::singleShot(0, &dialog, [this] {
        dialog.optRecStartAtTime->click();
        dialog.cmdRecStartTomorrow->click();
        EXPECT_EQ(dialog.txtRecStart[0]->text(), "2026");
        EXPECT_EQ(dialog.txtRecStart[1]->text(), "12");
        EXPECT_EQ(dialog.txtRecStart[2]->text(), "14");
        EXPECT_EQ(dialog.txtRecStart[3]->text(), "7") << "the time stays";
        dialog.cmdCancel->click();
    });
    EXPECT_FALSE(dialog.editTimer(timer));
    EXPECT_EQ(timer.recStartMode, 0);
}

TEST_F(TimerDialog, EveryFocusSpeaksItsTextAndEveryControlHasAName)
{
    timer.recStartMode = 3;
    timer.recStopMode = 2;
    timer.recStartDate = makeDate({2026, 12, 20, 9, 5, 0});
    timer.recStopDate = timer.recStartDate;
    timer.periodHour = 1;
    QTimer::singleShot(0, &dialog, [this] {
        // Offscreen windows are never active: the focus arrives by hand.
        for (QWidget* w : std::initializer_list<QWidget*>{dialog.optRecStartAtTime, dialog.txtRecStart[0],
                                                          dialog.txtPeriodHour, dialog.txtPeriodMinute}) {
            QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(w, &focusIn);
        }
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (w->focusPolicy() != Qt::NoFocus && !w->isHidden()) {
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
            }
        }
        dialog.cmdCancel->click();
    });
    dialog.editTimer(timer);
    ASSERT_GE(speech.focusSpoken.size(), 4u);
    speech.focusSpoken.resize(4);  // closing may move the focus once more
    EXPECT_EQ(speech.focusSpoken, (std::vector<std::string>{"自動録音開始の選択 指定された時刻になったら録音開始 チェック",
                                                            "自動録音開始の　ねんの文字入力 2026",
                                                            "自動録音開始から停止までの時間 1",
                                                            "自動録音開始から停止までの ふん 0"}));
}

}  // namespace
}  // namespace tavisto
