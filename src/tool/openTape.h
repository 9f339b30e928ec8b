#pragma once
// One tape opened as a window would open it, with the user's settings, its
// markers and its undo.

#include "base/iniFileLib.h"
#include "base/lib.h"
#include "base/programFolder.h"
#include "base/settings.h"
#include "tape/markers.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/undo.h"
#include "tool/consolePort.h"

#include <string>

namespace tavisto::tool {

struct OpenTape {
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
    bool open(const std::string& path, bool readOnly = false)
    {
        tape.openReadOnly = readOnly;
        IniFile ini(settingsPathIn(resolveProgramFolder(executableFolder())));
        setGeneralDefaults(settings, "");
        loadGeneralSettings(ini, settings, nullptr, nullptr);
        if (!tape.openTapeFile(absolutePath(path), false)) {
            return false;
        }
        markers.linkMarkers();
        markers.updateSongSerial();
        return true;
    }

    // Writes the header back and closes; false (reported) when it could not be saved.
    bool save()
    {
        if (tape.tapeFileReadOnly) {
            port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly, "");
            tape.closeTapeFile();
            return false;
        }
        const bool ok = !tape.headerIsModified || tape.writeBackHeader();
        tape.closeTapeFile();
        return ok;
    }
};

}  // namespace tavisto::tool
