/*
 * Connects the timer engine in app.timers to the windows: it opens the simple and extended timer
 * dialogs, runs each tick's check that starts or stops a timed recording, and runs the start-up
 * recording modes. After any change to the timers, scheduleTimers reschedules them, refreshes
 * every window's timer label and takes or releases the keep-awake lock. startTimerRecording picks
 * the window to record in, finding or opening one for a given tape, and makes it the recordable
 * window. It then marks the timer recording as begun, sets the input source and starts the
 * recorder. If that window is already recording, the running recording becomes the timer's
 * instead.
 */
#include "ui/timer/timerCommands.h"

#include "base/lib.h"
#include "engine/timerSchedule.h"
#include "ui/controls/clickLabel.h"
#include "ui/timer/frmExtTimer.h"
#include "ui/timer/frmExtTimerSetup.h"
#include "ui/window/frmMain.h"
#include "ui/timer/frmTimer.h"
#include "ui/controls/mainDisplays.h"
#include "ui/accessibility/statusSpeaker.h"
#include "ui/program/tavistoApp.h"

#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tavisto {
namespace {

// Message prefix; the reason is appended after it, as in the no-tape message of
// startTimerRecording.
const char* const kTimerStartFailed = "タイマー録音を開始しようとしましたが、";
const char* const kNoTapeForAutoStart = "自動録音開始をしようとしましたが、テープファイルが開かれていません。";

// Failing calls ask again at most once a minute: a missing lock service is
// not asked on every tick.
void keepAwakeForTimer(TavistoApp& app, double now)
{
    SleepInhibitor* inhibitor = app.program.sleepInhibitor;
    const bool wanted = app.timers.startIsNear(now);
    // Nothing is done without an inhibitor, or when the lock already matches whether a start is
    // near. Releasing happens at once; only acquiring is limited to once a minute below.
    if (!inhibitor || wanted == app.timerHoldsSleepLock) {
        return;
    }
    if (!wanted) {
        inhibitor->release();
        app.timerHoldsSleepLock = false;
        return;
    }
    const double minute = toTimerMinutes(now);
    // Example: two ticks in the same timer minute give the same value, so only the first calls
    // acquire. If acquire fails, timerHoldsSleepLock stays false and the next minute tries again.
    if (minute == app.lastTimerLockAttempt) {
        return;
    }
    app.lastTimerLockAttempt = minute;
    app.timerHoldsSleepLock = inhibitor->acquire("タイマー録音の予約");
}

void openTimerDialog(TavistoApp& app, frmMain& window)
{
    app.windows.setCurrent(&window);
    // The dialog's clock is app.now, the clock the timers are scheduled against, so "今日" and "明日"
    // agree with the schedule.
    frmTimer dialog(window.messages(), app.voice, [&app] { return app.now(); }, &window);
    dialog.setHelpHandler([&window](const QString& topic) { window.showHelpTopic(topic); });
    if (dialog.editTimer(app.timers.simple)) {
        // Kept at once: a timer set for tonight survives a crash of the day.
        saveTimerSetting(app.ini, app.timers.simple);
        scheduleTimers(app);
    }
}

void openExtTimerDialog(TavistoApp& app, frmMain& window)
{
    app.windows.setCurrent(&window);
    // Tape chooser for the setup editor: the app's askFileName hook when one is set, otherwise
    // Qt's open-file dialog filtered to .tap files. Both start from the current name.
    auto chooseTape = [&app, &window](const QString& current) {
        if (app.askFileName) {
            return QString::fromStdString(app.askFileName(window, "", current.toStdString(), false));
        }
        return QFileDialog::getOpenFileName(&window, QString(), current,
                                            QStringLiteral("テープファイル (*.tap);;すべてのファイル (*)"));
    };
    const auto now = [&app] { return app.now(); };
    frmExtTimerSetup editor(window.messages(), app.voice, now, chooseTape, &window);
    editor.setRecordingSources(recordingSources(*app.audio, app.settings.savedStreams));
    frmExtTimer dialog(window.messages(), app.voice, app.ini, editor, now, &window);
    dialog.setHelpHandler([&window](const QString& topic) { window.showHelpTopic(topic); });
    // On OK the entries are rescheduled first, which also refreshes the labels and the sleep lock,
    // and then written to the ini file.
    if (dialog.editEntries(app.timers.entries)) {
        scheduleTimers(app);
        saveExtTimers(app.ini, app.timers.entries);
    }
}

// Another operation is writing audio into the window's tape.
const char* busyWriting(const frmMain& window)
{
    const Tape& tape = window.deck.tape;
    // No block being written, or the writing is itself a recording: not busy. A running recording
    // is joined by startTimerRecording rather than refused. Otherwise the message names an import
    // or a move/copy.
    if (tape.recordingBlock < 0 || tape.appendMode == APPEND_RECORDING) {
        return nullptr;
    }
    return tape.appendMode == APPEND_IMPORT
               ? "タイマー録音を開始しようとしましたがファイルの読み込み中なので出来ませんでした。"
               : "タイマー録音を開始しようとしましたが、テープファイルの移動、コピーの最中なので出来ませんでした。";
}

}  // namespace

void updateTimerLabels(TavistoApp& app)
{
    RecordingStatus status;
    // With no recordable window, status keeps its defaults, so the description is built as if
    // nothing is recording.
    if (const frmMain* r = app.windows.recordable()) {
        status.recording = r->deck.recorder.recording();
        status.recStopDateRounded = r->deck.recorder.recStopDateRounded();
    }
    const QString text = QString::fromStdString(app.timers.getTimerDescription(status));
    // Every window gets the same text. A label is set only when its text differs, and windows
    // without displays are skipped.
    for (frmMain* w : app.windows.all()) {
        ClickLabel* label = w->displays ? w->displays->lblTimerSetting : nullptr;
        if (label && label->text() != text) {
            label->setText(text);
            label->setAccessibleDescription(text);
        }
    }
}

void scheduleTimers(TavistoApp& app)
{
    // One clock reading serves both the schedule and the keep-awake decision, so they judge the
    // same minute.
    const double now = app.now();
    app.timers.scheduleTimers(now);
    updateTimerLabels(app);
    keepAwakeForTimer(app, now);
}

void timerRecordingEnded(TavistoApp& app)
{
    app.timers.recordingEnded();
    app.program.timerAutoNameLabel.clear();
    updateTimerLabels(app);
}

void closeWhenRecordingEnded(frmMain& window)
{
    // The poll timer is a child of the window, so it goes away with it. Every 100 ms it checks,
    // and it closes the window only once recording has stopped and no automatic export is running.
    auto* poll = new QTimer(&window);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
        if (!window.deck.recorder.recording() && !window.autoExportRunning()) {
            poll->stop();
            window.close();
        }
    });
    poll->start();
}

void checkRecTimer(TavistoApp& app, frmMain& window)
{
    const double now = app.now();
    keepAwakeForTimer(app, now);
    Recorder& rec = window.deck.recorder;
    const TimerCheck check = app.timers.checkRecTimer(now, rec.recording(), rec.recStopDateRounded());
    // A late start ends when its period would have.
    const auto left = [&check](std::int32_t hours, std::int32_t minutes) {
        const std::int64_t period = periodOf(hours, minutes);
        return period >= 1 ? period - check.lateMinutes : 0;
    };
    switch (check.action) {
    case TimerCheck::startSimple: {
        const TimerSetting& t = app.timers.simple;
        const std::int64_t period = left(t.periodHour, t.periodMinute);
        // The remaining minutes go in as minutes with hours 0, and startTimerRecording converts
        // them back with periodOf.
        startTimerRecording(app, window, bySimpleTimer, "", 0, static_cast<int>(period), "");
        break;
    }
    case TimerCheck::startEntry: {
        // A copy: opening a tape may run dialogs that reschedule the entries.
        const ExtTimerEntry e = app.timers.entries[static_cast<std::size_t>(check.entry)];
        const std::int64_t period = left(e.periodHour, e.periodMinute);
        startTimerRecording(app, window, byExtendedTimer, e.tapeFName, 0, static_cast<int>(period), e.autoNameLabel,
                            e.recSource);
        break;
    }
    case TimerCheck::stopRecording:
        // The stop runs through the recorder's automatic stop. closeWindowAfter then keeps polling
        // until the recording and its export have finished before closing.
        rec.autoStopRecording();
        if (check.closeWindowAfter) {
            closeWhenRecordingEnded(window);
        }
        break;
    case TimerCheck::nothing:
        break;
    }
    // Rescheduling comes after the action, so the labels and the lock reflect the started or
    // stopped recording.
    if (check.reschedule) {
        scheduleTimers(app);
    }
}

void startTimerRecording(TavistoApp& app, frmMain& window, int cause, const std::string& tapeFile, int hours,
                         int minutes, const std::string& label, const std::string& source)
{
    // A window busy importing, moving or copying refuses the timer with a message, and nothing
    // else is changed.
    if (const char* busy = busyWriting(window)) {
        window.myMsgBox(busy, vbOKOnly, "");
        return;
    }
    frmMain* target = &window;
    // With a tape named, a window already holding it is used. Otherwise the current window opens
    // it if it has no tape, or a new window does. If opening fails, only a newly added window is
    // closed.
    if (!tapeFile.empty()) {
        target = app.windows.findByTape(tapeFile);
        if (!target) {
            // The user's open tape stays open: the timer's own goes beside it.
            const bool fresh = !window.deck.tape.fileOpened;
            target = fresh ? &window : window.addWindow();
            if (!target->deck.tape.openTapeFile(tapeFile, false)) {
                if (!fresh) {
                    target->close();
                }
                return;
            }
        }
    } else if (!window.deck.tape.fileOpened) {
        window.myMsgBox(std::string(kTimerStartFailed) + "テープファイルが開かれていません。", vbOKOnly, "");
        return;
    }
    const std::int64_t period = periodOf(hours, minutes);
    Recorder& rec = target->deck.recorder;
    // Already recording: the recording goes on as the timer's. A song delimiter is added at the
    // record position and the stop time is replaced.
    if (rec.recording()) {
        app.timers.beginTimerRecording(cause, label);
        app.program.timerAutoNameLabel = label;
        target->deck.markerCommands.addSongDelimiterAtRecPos();
        // Stop time is now plus the period converted to days, rounded to a timer minute. Example:
        // 90 minutes adds 90/1440 = 0.0625 day. No period gives 0, which means no stop time.
        rec.setRecStopDateRounded(period >= 1 ? toTimerMinutes(app.now() + period / 1440.0) : 0);
        updateTimerLabels(app);
        if (app.settings.recStopExport) {
            // What was recorded so far is exported as after a stop by
            // itself, without the power-off.
            target->exportWithoutPowerOff();
        }
        return;
    }
    // The recordable window moves to the target. A recording in the old window is aborted through
    // the abortRecording hook, and only when that hook is set.
    if (target != app.windows.recordable()) {
        if (frmMain* old = app.windows.recordable(); old && old->deck.recorder.recording() && app.abortRecording) {
            app.abortRecording(*old);
        }
        app.windows.setRecordable(target);
    }
    app.timers.beginTimerRecording(cause, label);
    app.program.timerAutoNameLabel = label;
    // The entry's own source for this recording; the deck gives it back
    // when the recording is over.
    WaveIo& wave = target->deck.waveIo;
    wave.setInputSource(source);
    // An input that is open but is not the chosen one is stopped before recording starts.
    if (wave.inputOpen() && !wave.inputIsChosen()) {
        wave.stopWaveInput();
    }
    {
        // Told as the user's own start is: whoever waits for the timer
        // learns that it fired.
        const StatusSpeaker::UserAction told(*target->statusSpeaker);
        // The period is clamped to fit the recorder's 16-bit argument. Example: 40000 minutes
        // becomes 32767.
        rec.startRecording(true, static_cast<std::int16_t>(std::min<std::int64_t>(period, 32767)), false);
    }
    updateTimerLabels(app);
}

void runStartUpModes(TavistoApp& app, frmMain& firstWindow, bool fromStartOption)
{
    // The engine decides from the start option, whether a tape is open and the time. The timers
    // are scheduled afterwards whatever it decided.
    const StartUpRecording s = app.timers.startUpModes(fromStartOption, firstWindow.deck.tape.fileOpened, app.now());
    if (s.action == StartUpRecording::record) {
        const StatusSpeaker::UserAction told(*firstWindow.statusSpeaker);
        firstWindow.deck.recorder.startRecording(
            true, static_cast<std::int16_t>(std::min<std::int64_t>(s.periodMinutes, 32767)), false);
    } else if (s.action == StartUpRecording::noTapeMessage) {
        firstWindow.systemMsgBox(kNoTapeForAutoStart, vbOKOnly, "");
    }
    scheduleTimers(app);
}

void defineTimerCommands(frmMain& window, TavistoApp& app)
{
    window.commands->define(CommandId::Timer, [&app, &window] { openTimerDialog(app, window); });
    window.commands->define(CommandId::ExtTimer, [&app, &window] { openExtTimerDialog(app, window); });
    // The recorder reads the same app clock as the timers, so its stop times and the timer checks
    // agree.
    window.deck.recorder.setClock([&app] { return app.now(); });
    window.deck.checkTimer = [&app, &window] { checkRecTimer(app, window); };
    // Once the window has its label.
    QTimer::singleShot(0, &window, [&app] { updateTimerLabels(app); });
}

}  // namespace tavisto
