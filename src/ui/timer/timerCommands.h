#pragma once
// The timers in the windows: the two timer dialogs, the recordable window's
// minute check that starts and stops timed recordings, the start-up modes
// and the summary every window shows.

#include <string>

namespace tavisto {

class TavistoApp;
class frmMain;

// The Timer and ExtTimer commands of a window, and its deck's timer check.
void defineTimerCommands(frmMain& window, TavistoApp& app);

// Next start, passed timers, every window's label and the keep-awake lock.
void scheduleTimers(TavistoApp& app);
void updateTimerLabels(TavistoApp& app);

// The recordable window's check on every engine tick.
void checkRecTimer(TavistoApp& app, frmMain& window);

// cause: TimerRecordingKind; tapeFile "" records into window's own tape;
// source "" records from the chosen device, else from that device or stream.
void startTimerRecording(TavistoApp& app, frmMain& window, int cause, const std::string& tapeFile, int hours,
                         int minutes, const std::string& label, const std::string& source = "");

// Once the first window has opened; fromStartOption: -r asked for it.
void runStartUpModes(TavistoApp& app, frmMain& firstWindow, bool fromStartOption);

// Any recording stopped.
void timerRecordingEnded(TavistoApp& app);

// A window whose -r recording stopped closes once the recording is on the
// tape and the export after it has run.
void closeWhenRecordingEnded(frmMain& window);

}  // namespace tavisto
