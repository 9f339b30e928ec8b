/*
 * Implements the import and names commands over a ToolDeck: a whole Deck on a simulated backend
 * and console port, loaded with the settings file found from the program folder. import finds the
 * marker index named by --at and lets WavImport insert the files there. It then relinks the
 * markers and prints a description of each created song. names reads song names from a text file
 * through SongNames and prints how many it set. Both commands then write the header back if needed
 * and close the tape; the exit code is 2 for usage and 1 for any failure.
 */
#include "tool/importCommand.h"

#include "base/ansiText.h"
#include "base/iniFileLib.h"
#include "base/lib.h"
#include "base/programFolder.h"
#include "base/settings.h"
#include "edit/songNames.h"
#include "edit/wavImport.h"
#include "engine/deck.h"
#include "engine/simulated/simulatedBackend.h"
#include "tape/newTapeSettings.h"
#include "tape/songListText.h"
#include "tool/consolePort.h"

#include <charconv>
#include <cstdio>

namespace tavisto::tool {

namespace {

// A window's deck without a window or sound device, with the user's settings.
struct ToolDeck {
    // Members are constructed in declaration order, so settings, log, backend and port all exist
    // before program, and program and view exist before deck.
    IniFile ini{settingsPathIn(resolveProgramFolder(executableFolder()))};
    Settings settings;
    NewTapeSettings newTape;
    ErrorLog log{errorLogPathIn(resolveProgramFolder(executableFolder()))};
    SimulatedBackend backend;
    ConsolePort port;
    ProgramState program{settings, log, backend, newTape};
    DeckView view;
    Deck deck{program, port, view};

    // Opens the tape (a missing one is created in the format of the settings).
    bool open(const std::string& path)
    {
        // Settings are loaded here, before the tape is opened, because a missing tape is created
        // with the new-tape and format settings.
        loadGeneralSettings(ini, settings, nullptr, nullptr);
        loadNewTapeSettings(ini, newTape);
        Tape& tape = deck.tape;
        tape.format = builtInFormat();
        loadFormatSetting(ini, tape.format);
        std::string label = tape.autoNameLabel;
        ini.readIniString("General", "AutoNameLabel", label);
        // The label read from the settings is cut to at most 64 ANSI bytes.
        tape.autoNameLabel = cutToAnsiBytes(label, 64);
        if (!tape.openTapeFile(absolutePath(path), true)) {
            return false;
        }
        // Buffer parameters are set up and markers linked only once the tape file is open.
        deck.waveIo.setupBufferParams();
        deck.markers.linkMarkers();
        deck.markers.updateSongSerial();
        return true;
    }

    bool save()
    {
        // The header is written only when modified, and the tape is closed either way. The result
        // is false only when a needed write fails.
        const bool ok = !deck.tape.headerIsModified || deck.tape.writeBackHeader();
        deck.tape.closeTapeFile();
        return ok;
    }
};

// The marker index before which the import goes: the delimiter of song
// number n as the song list shows it (001 the first), or the end.
bool importPosition(const Tape& tape, const std::string& text, int& position)
{
    // Defaults to numMarkers, which places the import after the last marker.
    position = tape.numMarkers;
    if (text == "end") {
        return true;
    }
    int n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // "--at 2" matches the song marker with songNo 1. A non-number, or a number with no such song,
    // falls through to the error message.
    if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
        for (int i = 0; i < tape.numMarkers; ++i) {
            if (tape.markers[i].kind == MARKER_SONG && tape.markers[i].songNo + 1 == n) {
                position = i;
                return true;
            }
        }
    }
    std::fprintf(stderr, "tavisto-tool: there is no song %s on the tape\n", text.c_str());
    return false;
}

}  // namespace

int importCommand(const std::vector<std::string>& args)
{
    std::string tapePath;
    std::string at = "end";
    std::vector<std::string> files;
    bool usage = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing "--at" with no value fails this test and then counts as an unknown option,
        // giving the usage message.
        if (args[i] == "--at" && i + 1 < args.size()) {
            at = args[++i];
        } else if (args[i].compare(0, 2, "--") == 0) {
            usage = true;
        } else if (tapePath.empty()) {
            tapePath = args[i];
        } else {
            // The first non-option argument is the tape; the rest are WAV files, made absolute.
            // Giving no files is a usage error.
            files.push_back(absolutePath(args[i]));
        }
    }
    if (usage || files.empty()) {
        std::fputs("usage: tavisto-tool import TAPE FILE.wav... [--at SONG|end]\n", stderr);
        return 2;
    }
    ToolDeck t;
    if (!t.open(tapePath)) {
        return 1;
    }
    int position = 0;
    if (!importPosition(t.deck.tape, at, position)) {
        t.deck.tape.closeTapeFile();
        return 1;
    }
    WavImport import(t.deck, quietProgress());
    const bool ok = import.importFiles(files, position, false);
    // Markers are relinked before the new songs are described.
    t.deck.markers.linkMarkers();
    for (const int i : import.createdSongs()) {
        std::printf("%s\n", getSongDescription(t.deck.markers, i).c_str());
    }
    const bool saved = t.save();
    // Checking fflush turns a failed write to stdout into exit code 1.
    return ok && saved && std::fflush(stdout) == 0 ? 0 : 1;
}

int namesCommand(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::fputs("usage: tavisto-tool names TAPE FILE\n", stderr);
        return 2;
    }
    ToolDeck t;
    if (!t.open(args[0])) {
        return 1;
    }
    // A read-only tape is refused before any names are read, and the message goes through the
    // console port.
    if (t.deck.tape.tapeFileReadOnly) {
        t.port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly, "");
        t.deck.tape.closeTapeFile();
        return 1;
    }
    SongNames names(t.deck.markers, t.deck.undo, t.view, t.port);
    const int named = names.readSongNames(absolutePath(args[1]));
    // A negative count means readSongNames failed; the tape is then closed without saving.
    if (named < 0) {
        t.deck.tape.closeTapeFile();
        return 1;
    }
    std::printf("%d\n", named);
    return t.save() && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tavisto::tool
