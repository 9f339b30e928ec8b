// The timers inside the program: set through the window's command, fired by
// the recordable window's tick on a clock the test moves.

#include "base/dateTime.h"
#include "base/iniFileLib.h"
#include "engine/timerSchedule.h"
#include "ui/controls/clickLabel.h"
#include "ui/window/frmMain.h"
#include "ui/dialogs/frmMsgBox.h"
#include "ui/timer/frmTimer.h"
#include "ui/controls/mainDisplays.h"
#include "ui/program/tavistoApp.h"
#include "ui/timer/timerCommands.h"

#include "support/streamServers.h"
#include "support/tempDir.h"
#include "qtApp.h"
#include "scriptedWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using TestWindow = test::ScriptedWindow;

// Counts holders by reason, as logind would keep one lock for all.
class FakeInhibitor : public SleepInhibitor {
public:
    std::vector<std::string> held;
    bool acquire(const std::string& why) override
    {
        held.push_back(why);
        return true;
    }
    void release() override { held.pop_back(); }
};

double at(int hour, int minute, int second = 0)
{
    return makeDate({2026, 12, 13, hour, minute, second});  // a Sunday
}

class TimerWindowTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    TestWindow* w = nullptr;
    double now = at(9, 58, 20);

    void SetUp() override
    {
        test::ensureApplication();
        QApplication::setQuitOnLastWindowClosed(false);
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        app->clock = [this] { return now; };
        w = new TestWindow(*app);
        app->windows.setRecordable(w);
    }

    void TearDown() override
    {
        for (frmMain* each : std::vector<frmMain*>(app->windows.all())) {
            each->deck.recorder.abortRecording();
            delete each;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void openTape() { ASSERT_TRUE(w->deck.tape.newTapeFile(dir.file("t.tap"))); }

    // One engine tick at the given moment.
    void tickAt(double moment)
    {
        now = moment;
        w->deck.tick();
    }

    // Ticks until the stop placed in the stream has been reached.
    void tickUntilStopped()
    {
        for (int i = 0; i < 250 && w->deck.recorder.recording(); ++i) {
            QTest::qWait(20);
            w->deck.tick();
        }
        ASSERT_FALSE(w->deck.recorder.recording());
    }

    std::string label() const { return w->displays->lblTimerSetting->text().toStdString(); }

    // The one extended timer entry: an hour from 10:00, scheduled.
    void scheduleHourAtTen(const std::string& name, const std::string& label = "")
    {
        ExtTimerEntry entry;
        entry.enabled = true;
        entry.name = name;
        entry.startDate = at(10, 0);
        entry.periodHour = 1;
        entry.autoNameLabel = label;
        app->timers.entries = {entry};
        scheduleTimers(*app);
    }
};

TEST_F(TimerWindowTest, ATimerSetThroughTheCommandRecordsFromItsMinuteToItsStop)
{
    openTape();
    QTimer::singleShot(0, w, [] {
        auto* dialog = qobject_cast<frmTimer*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->optRecStartAtTime->click();
        const char* start[] = {"2026", "12", "13", "10", "0"};
        for (int i = 0; i < 5; ++i) {
            dialog->txtRecStart[i]->setText(QString::fromLatin1(start[i]));
        }
        dialog->optRecStopPeriod->click();
        dialog->txtPeriodHour->setText("0");
        dialog->txtPeriodMinute->setText("2");
        dialog->cmdOK->click();
    });
    w->commands->run(CommandId::Timer);
    EXPECT_EQ(label(), "基本タイマー 2026年12月13日10時0分に録音開始、2分後に停止");
    {
        // Stored at once, not only at exit.
        TimerSetting stored;
        loadTimerSetting(IniFile(dir.file("Tavisto.ini")), stored, now);
        EXPECT_EQ(stored.recStartMode, 3);
        EXPECT_EQ(stored.periodMinute, 2);
    }

    tickAt(at(9, 59, 59));
    EXPECT_FALSE(w->deck.recorder.recording());
    tickAt(at(10, 0, 3));
    ASSERT_TRUE(w->deck.recorder.recording());
    EXPECT_EQ(w->deck.recorder.recStopDateRounded(), toTimerMinutes(at(10, 2)));
    EXPECT_EQ(label(), "基本タイマー自動録音中、2026年12月13日10時2分まで");
    EXPECT_EQ(app->timers.simple.recStartMode, 0) << "a one-time start is spent";

    tickAt(at(10, 1, 59));
    EXPECT_TRUE(w->deck.recorder.recording() && !w->deck.recorder.stopPending());
    tickAt(at(10, 2, 0));
    EXPECT_TRUE(w->deck.recorder.stopPending() || !w->deck.recorder.recording());
    tickUntilStopped();
    EXPECT_EQ(label(), "タイマー設定なし");
    EXPECT_EQ(app->timers.timerRecordingKind, byHand);
}

TEST_F(TimerWindowTest, AStartWhileRecordingGoesOnWithANewSongAndStopMinute)
{
    openTape();
    scheduleHourAtTen("夜の番組", "夜");
    EXPECT_EQ(label(), "拡張タイマー 0 夜の番組 2026年12月13日10時0分に録音開始、1時間0分後に停止");

    w->deck.recorder.recStartCommand(RecordStart::now);
    ASSERT_TRUE(w->deck.recorder.recording());
    tickAt(at(9, 59, 30));
    QTest::qWait(100);  // some sound, so the new song has a place to start
    tickAt(at(9, 59, 31));
    const int markersBefore = w->deck.tape.numMarkers;
    tickAt(at(10, 0, 1));
    ASSERT_TRUE(w->deck.recorder.recording());
    EXPECT_EQ(w->deck.tape.numMarkers, markersBefore + 1) << "a new song begins";
    EXPECT_EQ(w->deck.recorder.recStopDateRounded(), toTimerMinutes(at(11, 0)));
    EXPECT_EQ(app->program.timerAutoNameLabel, "夜");
    EXPECT_EQ(label(), "拡張タイマー自動録音中、2026年12月13日11時0分まで");
    EXPECT_FALSE(app->timers.entries[0].enabled);

    tickAt(at(11, 0, 0));
    tickUntilStopped();
    EXPECT_EQ(app->program.timerAutoNameLabel, "");
}

TEST_F(TimerWindowTest, AStartPassedOverByAStalledMachineRecordsUntilItsPlannedStop)
{
    openTape();
    scheduleHourAtTen("朝の番組");
    tickAt(at(9, 59, 50));
    ASSERT_FALSE(w->deck.recorder.recording());
    // No tick fell in 10:00.
    tickAt(at(10, 3, 10));
    ASSERT_TRUE(w->deck.recorder.recording());
    EXPECT_EQ(w->deck.recorder.recStopDateRounded(), toTimerMinutes(at(11, 0)));
    EXPECT_FALSE(app->timers.entries[0].enabled);

    tickAt(at(11, 0, 0));
    tickUntilStopped();
}

TEST_F(TimerWindowTest, AnEntrysStationThatCannotBeReachedIsSpokenAndLoggedAndTheNextEntryComesUp)
{
    openTape();
    app->errorLog = ErrorLog(dir.file("errorLog.txt"));
    const std::string url = "http://me:secret@127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/live";
    ExtTimerEntry first;
    first.enabled = true;
    first.name = "ラジオ";
    first.startDate = at(10, 0);
    first.periodHour = 0;
    first.periodMinute = 1;
    first.recSource = url;
    ExtTimerEntry second = first;
    second.startDate = at(11, 0);
    second.recSource.clear();
    app->timers.entries = {first, second};
    scheduleTimers(*app);

    tickAt(at(10, 0, 1));
    ASSERT_TRUE(w->deck.recorder.recording());
    EXPECT_EQ(w->deck.waveIo.chosenInput(), url);
    const std::string told = "ストリームに接続できません（接続を拒否されました）：http://***@127.0.0.1:" +
                             url.substr(url.rfind(':') + 1);
    ASSERT_TRUE(test::settle([&] {
        tickAt(at(10, 0, 2));
        return std::find(w->spoken.begin(), w->spoken.end(), told) != w->spoken.end();
    }));
    EXPECT_TRUE(w->messages.empty()) << "nobody is there to close a message box";
    const std::string log = test::readFile(dir.file("errorLog.txt"));
    EXPECT_NE(log.find(told), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos);

    tickAt(at(10, 1, 0));
    tickUntilStopped();
    EXPECT_EQ(w->deck.waveIo.inputSource(), "") << "the chosen device is the source again";
    EXPECT_EQ(app->timers.nextTimerIndex, 1);
    EXPECT_EQ(label(), "拡張タイマー 1 ラジオ 2026年12月13日11時0分に録音開始、1分後に停止");
}

TEST_F(TimerWindowTest, AStartWithoutATapeIsRefusedOnceAndCountsAsPassed)
{
    app->timers.simple.recStartMode = 3;
    app->timers.simple.recStopMode = 2;
    app->timers.simple.recStartDate = at(10, 0);
    app->timers.simple.periodMinute = 5;
    scheduleTimers(*app);
    tickAt(at(10, 0, 0));
    tickAt(at(10, 0, 30));
    tickAt(at(10, 1, 0));
    EXPECT_EQ(w->messages,
              (std::vector<std::string>{"タイマー録音を開始しようとしましたが、テープファイルが開かれていません。"}));
    EXPECT_FALSE(w->deck.recorder.recording());
    EXPECT_EQ(app->timers.simple.recStartMode, 0);
    EXPECT_EQ(label(), "タイマー設定なし");
}

TEST_F(TimerWindowTest, AnEntrysTapeOpensBesideTheUsersTapeOrFailsOnce)
{
    // The entry's tape, made and closed beforehand.
    ASSERT_TRUE(w->deck.tape.newTapeFile(dir.file("radio.tap")));
    w->deck.tape.closeTapeFile();
    openTape();

    ExtTimerEntry missing;
    missing.enabled = true;
    missing.startDate = at(10, 0);
    missing.tapeFName = dir.file("gone/none.tap");
    ExtTimerEntry radio = missing;
    radio.startDate = at(10, 5);
    radio.tapeFName = dir.file("radio.tap");
    app->timers.entries = {missing, radio};
    scheduleTimers(*app);

    // The window made for the tape shows its boxes itself: they are
    // counted and closed.
    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<frmMsgBox*>(top); box && box->isVisible()) {
                ++boxes;
                (box->cmdNo->isVisible() ? box->cmdNo : box->cmdOK)->click();
            }
        }
    });
    closer.start(20);
    tickAt(at(10, 0, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int shown = boxes;
    EXPECT_GT(shown, 0);
    tickAt(at(10, 1, 0));
    EXPECT_EQ(boxes, shown) << "not retried";
    EXPECT_EQ(app->windows.all().size(), 1u);
    EXPECT_FALSE(app->timers.entries[0].enabled);

    tickAt(at(10, 5, 0));
    ASSERT_EQ(app->windows.all().size(), 2u);
    frmMain* recorder = app->windows.findByTape(dir.file("radio.tap"));
    ASSERT_NE(recorder, nullptr);
    EXPECT_NE(recorder, w) << "the user's tape stays open";
    EXPECT_EQ(w->deck.tape.tapeFname, dir.file("t.tap"));
    EXPECT_EQ(app->windows.recordable(), recorder);
    EXPECT_TRUE(recorder->deck.recorder.recording());
}

TEST_F(TimerWindowTest, StartUpModesRecordThePeriodAndAMinuteOrSayThereIsNoTape)
{
    app->timers.simple.recStartMode = 2;
    app->timers.simple.recStopMode = 2;
    app->timers.simple.periodMinute = 30;
    // A plain system box, as at start-up before anything else is up.
    std::vector<std::string> boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                boxes.push_back(box->text().toStdString());
                box->accept();
            }
        }
    });
    closer.start(20);
    runStartUpModes(*app, *w, false);
    EXPECT_EQ(boxes, (std::vector<std::string>{"自動録音開始をしようとしましたが、テープファイルが開かれていません。"}));
    EXPECT_FALSE(w->deck.recorder.recording());

    openTape();
    runStartUpModes(*app, *w, false);
    ASSERT_TRUE(w->deck.recorder.recording());
    EXPECT_EQ(w->deck.recorder.recStopDateRounded(), toTimerMinutes(now) + 31);
    EXPECT_EQ(app->timers.simple.recStartMode, 2) << "every start-up stays";
    EXPECT_EQ(label(), "起動時自動録音中、2026年12月13日10時29分まで");
}

TEST_F(TimerWindowTest, TheMachineIsKeptAwakeWhileAStartIsLessThanADayAway)
{
    FakeInhibitor inhibitor;
    app->program.sleepInhibitor = &inhibitor;
    openTape();
    app->timers.simple.recStartMode = 3;
    app->timers.simple.recStopMode = 2;
    app->timers.simple.recStartDate = at(10, 0) + 2;  // Tuesday
    app->timers.simple.periodMinute = 1;
    scheduleTimers(*app);
    EXPECT_TRUE(inhibitor.held.empty());

    tickAt(at(10, 0) + 1 + 1.0 / 1440);  // 23:59 before
    EXPECT_EQ(inhibitor.held, (std::vector<std::string>{"タイマー録音の予約"}));

    tickAt(at(10, 0) + 2);  // the start: recording holds its own lock, the timer lets go
    ASSERT_TRUE(w->deck.recorder.recording());
    EXPECT_EQ(inhibitor.held, (std::vector<std::string>{"録音中"}));
    w->deck.recorder.abortRecording();
    w->deck.tick();
    EXPECT_TRUE(inhibitor.held.empty());
    app->program.sleepInhibitor = nullptr;
}

}  // namespace
}  // namespace tavisto
