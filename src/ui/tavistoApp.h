#pragma once
// What the whole program shares: settings, speech, the windows and their two
// roles, and the calls a feature plugs in (unset, they do nothing).

#include "base/errorLog.h"
#include "base/iniFileLib.h"
#include "base/settings.h"
#include "engine/audioBackend.h"
#include "engine/programState.h"
#include "tape/newTapeSettings.h"
#include "ui/voice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavisto {

class Deck;
class frmMain;
class KeypadLink;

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
    Voice voice;
    bool debugMode = false;
    std::string helpPath;
    std::string handOverName;  // the address kept in "General"/"HWND"
    // The global keypad (keyHookLink.h), made on first use.
    std::unique_ptr<KeypadLink> keypad;

    // Timed start: why an automatic recording runs (0 none, 1 command line,
    // 2 start-up timer, 3 simple timer, 4 extended timer) and the period of
    // the simple timer ("Timer" PeriodHour, PeriodMinute, RecStartMode,
    // RecStopMode).
    std::int16_t timerRecordingKind = 0;
    std::int16_t periodHour = 0;
    std::int16_t periodMinute = 0;
    std::int16_t recStartMode = 0;
    std::int16_t recStopMode = 0;

    // The open windows, in the order they were made, and the one that may
    // record: the program's decks are the one registry, each deck's view is
    // its window.
    std::vector<frmMain*> windows() const;
    frmMain* recordableWindow() const;
    static frmMain* windowOf(const Deck* deck);
    frmMain* currentWindow = nullptr;

    // Start an automatic recording of periodMinutes on a window with a tape;
    // run the batch export of all songs of a window's tape. Unset, nothing
    // happens.
    std::function<bool(frmMain& window, int periodMinutes)> startAutoRecording;
    std::function<void(frmMain& window)> abortRecording;
    std::function<void(frmMain& window, bool automatic)> runExport;

    // Asks for a tape file name (save: a new one); "" when cancelled. Tests
    // replace the file dialogs with a script.
    std::function<std::string(frmMain& window, const std::string& title, const std::string& proposed, bool save)>
        askFileName;

    // Closes every window, newest first, as closing the last one by hand
    // does: tapes closed, settings saved.
    void endProgram();

    // SIGTERM or SIGHUP: every open dialog answers as if declined, every
    // event loop ends (later dialogs return at once), and the start-up code
    // then ends the program with endProgram outside any handler, so nothing
    // a handler still holds is deleted under it.
    void requestEnd();
    bool ending = false;
};

}  // namespace tavisto
