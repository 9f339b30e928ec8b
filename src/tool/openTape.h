#pragma once
// One tape opened as a window would open it, with the user's settings, its
// markers and undo; the commands name the songs they act on.

#include "base/lib.h"
#include "base/settings.h"
#include "tape/deckState.h"
#include "tape/markers.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeView.h"
#include "tape/undo.h"
#include "tool/consolePort.h"

#include <string>
#include <vector>

namespace tavisto::tool {

struct OpenTape {
    explicit OpenTape(bool answerYes = false) : port(answerYes) {}

    ConsolePort port;
    DeckState deck;
    TapeView view;
    Settings settings;
    NewTapeSettings newTape;
    Tape tape{port, deck, settings, newTape};
    Markers markers{tape, deck, view, port, settings};
    Undo undo{tape, markers, deck, view, port};

    // readOnly: only looking, so never waiting for or refused by a program
    // writing the tape.
    bool open(const std::string& path, bool readOnly = false);
    // Writes the header back and closes; false (reported) when it could not
    // be saved, or the tape is read-only.
    bool save();
    // Closes leaving the file as it was opened: the header unwritten and
    // audio appended since cut off again.
    void discard();

private:
    double fileBytesAtOpen_ = -1;
};

}  // namespace tavisto::tool
