#pragma once
// What the whole program shares: settings, speech, the windows and their two
// roles, and the calls a feature plugs in (unset, they do nothing). Windows
// and dialogs get only the parts they use (the registry, EditServices,
// SettingsServices, the power-off), not this object.

#include "base/errorLog.h"
#include "base/iniFileLib.h"
#include "base/settings.h"
#include "engine/audioBackend.h"
#include "engine/programState.h"
#include "engine/timerSchedule.h"
#include "tape/newTapeSettings.h"
#include "ui/dialogs/askFileName.h"
#include "ui/editing/editServices.h"
#include "ui/export/exportDialogQueue.h"
#include "ui/power/powerOff.h"
#include "ui/program/windowRegistry.h"
#include "ui/settings/settingsServices.h"
#include "ui/speech/voice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavisto {

class Deck;
class DialogHelp;
class frmMain;
class frmVolume;
class KeypadLink;
class MprisPlayer;

class TavistoApp {
public:
    explicit TavistoApp(const std::string& settingsPath);
    ~TavistoApp();

    IniFile ini;
    Settings settings;
    NewTapeSettings newTape;
    ErrorLog errorLog;
    // The sound server (TAVISTO_AUDIO picks the simulated one) and what every
    // deck shares.
    std::unique_ptr<AudioBackend> audio;
    ProgramState program;
    WindowRegistry windows{program, ini};
    Voice voice;
    // The volume dialog, made with the first window; it follows every deck's
    // wave-out and overloads (program.mixerEvents) from then on.
    frmVolume& volume();
    bool debugMode = false;
    std::string helpPath;
    // The global keypad (keyHookLink.h), made on first use for the desktop
    // the program runs on; tests put in their own.
    std::unique_ptr<KeypadLink> keypad;
    KeypadLink& keypadLink();
    // F1 in a dialog: its topic in the current window's help.
    std::unique_ptr<DialogHelp> dialogHelp;
    // The deck on the desktop's media controls (mprisPlayer.h), while the
    // setting "UseMediaControls" is on.
    std::unique_ptr<MprisPlayer> mpris;
    // Offers the player on the session bus, or takes it off, as the setting
    // "UseMediaControls" says.
    void offerMediaControls();

    // The simple and extended timers and the running timer recording.
    TimerSchedule timers;
    // The wall clock as a local day count; tests move it. With
    // TAVISTO_SIM_CLOCK=virtual (simulated sound only) it is the sound
    // clock, which the engine ticks run forward as fast as they can.
    std::function<double()> clock;
    double now() const { return clock(); }
    bool fastTicks = false;
    // The keep-awake lock is held for a timer start less than a day away.
    bool timerHoldsSleepLock = false;
    double lastTimerLockAttempt = -1;  // timer minutes

    // Abort a window's recording; run the batch export of all songs of a
    // window's tape. Unset, nothing happens.
    std::function<void(frmMain& window)> abortRecording;
    std::function<void(frmMain& window, bool automatic)> runExport;
    // Runs the export now, or after the one the dialog serves; then follows it.
    void requestExport(frmMain& window, bool automatic, std::function<void()> then = {})
    {
        exportQueue.request(runExport, window, automatic, std::move(then));
    }
    ExportDialogQueue exportQueue;

    // Tests replace the file dialogs with a script.
    AskFileName askFileName;
    EditServices editServices() { return {windows, voice, ini, askFileName}; }
    SettingsServices settingsServices();

    // SIGTERM or SIGHUP: every open dialog answers as if declined, every
    // event loop ends (later dialogs return at once), and the start-up code
    // then ends the program with windows.closeAll() outside any handler, so
    // nothing a handler still holds is deleted under it.
    void requestEnd();
    bool ending = false;

    // The countdown and power-off after an unattended recording or playback.
    PowerOff power{voice, settings, errorLog, windows, clock, ending};

private:
    std::shared_ptr<frmVolume> volumeDialog_;
};

}  // namespace tavisto
