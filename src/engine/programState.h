#pragma once
// What every deck of the program shares: the settings, the error log, the
// sound server and the roles the windows play for each other.

#include "base/errorLog.h"
#include "base/settings.h"
#include "engine/audioBackend.h"
#include "engine/sleepInhibitor.h"
#include "tape/newTapeSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace tavisto {

class Deck;

struct ProgramState {
    ProgramState(Settings& s, ErrorLog& log, AudioBackend& audio, NewTapeSettings& newTapeSettings)
        : settings(s), errorLog(log), backend(audio), newTape(newTapeSettings)
    {
    }

    Settings& settings;
    ErrorLog& errorLog;
    AudioBackend& backend;
    NewTapeSettings& newTape;

    // Every open deck, in the order the windows were made.
    std::vector<Deck*> decks;
    // The only deck that may record (null: none).
    Deck* recordableWindow = nullptr;
    // The label a timer recording gives its songs; "" when none runs.
    std::string timerAutoNameLabel;
    // Keeps the machine awake while a deck records, is armed or monitors
    // (null: nothing to ask).
    SleepInhibitor* sleepInhibitor = nullptr;
    // Endless recording's drop of at least a minute of the oldest songs. The
    // editing layer sits above the engine, so the program installs it
    // (installEditOperations); empty: nothing can be dropped.
    std::function<bool(Deck&)> dropOldestForEndless;
    // Whether songs wait on the song clipboard for a paste (installed with
    // the above); empty: none ever do.
    std::function<bool()> songsToPaste;
};

}  // namespace tavisto
