/*
 * Reads and changes the song and mark markers of a tape file from the command line. Each marker
 * subcommand opens the tape through OpenTape, checks its arguments against the open tape, changes
 * the marker table and writes it back with save; a failed check closes the tape unchanged and
 * returns 1. markerCommand picks the subcommand from its first argument, and any subcommand
 * returning 2 makes it print the usage of all three. songsCommand only reads and prints the song
 * list, and labelCommand sets the tape's label.
 */
#include "tool/songCommands.h"

#include "base/iniFileLib.h"
#include "base/lib.h"
#include "base/programFolder.h"
#include "base/settings.h"
#include "tape/markers.h"
#include "tape/newTapeSettings.h"
#include "tape/songListText.h"
#include "tape/tape.h"
#include "tool/openTape.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tavisto::tool {

namespace {

// strtod must consume the whole text and give a finite value: an empty text and "12x" fail, and
// "inf" or "nan" are parsed but refused.
bool parseNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && *end == '\0' && std::isfinite(value);
}

// from_chars takes no leading space or plus sign, so " 3" and "+3" fail, and a number beyond int's
// range fails as well.
bool parseIndex(const std::string& text, int& value)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A position typed by the user, on a sample boundary and inside the tape.
bool tapePosition(OpenTape& t, const std::string& text, double& pos)
{
    // The position counts bytes of the tape, as the message says; both 0 and the tape length
    // itself are accepted.
    if (!parseNumber(text, pos) || pos < 0 || pos > t.tape.getTapeLength()) {
        std::fprintf(stderr, "tavisto-tool: position %s lies outside the tape (0 to %.0f bytes)\n", text.c_str(),
                     t.tape.getTapeLength());
        return false;
    }
    pos = t.tape.roundToNBlockAlign(pos);
    return true;
}

bool markerIndex(OpenTape& t, const std::string& text, int& index)
{
    if (!parseIndex(text, index) || index < 0 || index >= t.tape.numMarkers) {
        std::fprintf(stderr, "tavisto-tool: there is no marker %s (the tape has %d)\n", text.c_str(),
                     t.tape.numMarkers);
        return false;
    }
    return true;
}

int markerAdd(const std::vector<std::string>& args)
{
    // marker add TAPE --song|--mark POS [--name TEXT]
    if (args.size() != 4 && !(args.size() == 6 && args[4] == "--name")) {
        return 2;
    }
    if (args[2] != "--song" && args[2] != "--mark") {
        return 2;
    }
    OpenTape t;
    if (!t.open(args[1])) {
        return 1;
    }
    double pos = 0;
    if (!tapePosition(t, args[3], pos)) {
        t.tape.closeTapeFile();
        return 1;
    }
    // Anything but --song becomes a mark, and the check above has already limited it to --mark.
    const std::int16_t kind = args[2] == "--song" ? MARKER_SONG : MARKER_MARK;
    const int i = t.markers.insertMarker(kind, pos, false, false, false);
    // A negative index means insertMarker did not add the marker, so the tape is closed without
    // saving.
    if (i < 0) {
        t.tape.closeTapeFile();
        return 1;
    }
    if (args.size() == 6) {
        t.markers.setComment(i, args[5]);
    }
    // The index is printed only once the marker is on the tape.
    if (!t.save()) {
        return 1;
    }
    std::printf("%d\n", i);
    return 0;
}

int markerRemove(const std::vector<std::string>& args)
{
    if (args.size() != 3) {
        return 2;
    }
    OpenTape t;
    if (!t.open(args[1])) {
        return 1;
    }
    int index = 0;
    if (!markerIndex(t, args[2], index)) {
        t.tape.closeTapeFile();
        return 1;
    }
    t.markers.removeMarker(index);
    return t.save() ? 0 : 1;
}

int markerMove(const std::vector<std::string>& args)
{
    if (args.size() != 4) {
        return 2;
    }
    OpenTape t;
    if (!t.open(args[1])) {
        return 1;
    }
    int src = 0;
    double pos = 0;
    if (!markerIndex(t, args[2], src) || !tapePosition(t, args[3], pos)) {
        t.tape.closeTapeFile();
        return 1;
    }
    // The entry it goes before, so the table stays sorted with the new position.
    int dst = 0;
    // dst ends one past the last other marker at or before pos, so a marker moved onto an occupied
    // position goes after the one there. Markers at 100, 200 and 300, moving index 0 to 250: only
    // index 1 qualifies, and dst is 2.
    for (int k = 0; k < t.tape.numMarkers; ++k) {
        if (k != src && t.tape.markers[k].pos <= pos) {
            dst = k + 1;
        }
    }
    t.markers.moveMarker(src, dst);
    // A marker taken from before dst lets the later entries move down by one, so in the example it
    // lands at 1 and the table reads 200, 250, 300.
    const int at = src < dst ? dst - 1 : dst;
    t.tape.markers[at].pos = pos;
    // The position is written straight into the table, so the header is marked as changed here for
    // save to write it.
    t.tape.headerIsModified = true;
    if (!t.save()) {
        return 1;
    }
    std::printf("%d\n", at);
    return 0;
}

}  // namespace

int songsCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fputs("usage: tavisto-tool songs TAPE\n", stderr);
        return 2;
    }
    OpenTape t;
    if (!t.open(args[0], true)) {
        return 1;
    }
    const std::string text = createSongList(t.markers);
    std::fwrite(text.data(), 1, text.size(), stdout);
    t.tape.closeTapeFile();
    // A failed flush turns into exit status 1 even though the list was already handed to stdout.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int markerCommand(const std::vector<std::string>& args)
{
    int status = 2;
    if (!args.empty() && args[0] == "add") {
        status = markerAdd(args);
    } else if (!args.empty() && args[0] == "remove") {
        status = markerRemove(args);
    } else if (!args.empty() && args[0] == "move") {
        status = markerMove(args);
    }
    // Status 2 comes from a missing or unknown subcommand or from a subcommand's own argument
    // check; in each case the full marker usage is shown.
    if (status == 2) {
        std::fputs("usage: tavisto-tool marker add TAPE --song|--mark POS [--name TEXT]\n"
                   "       tavisto-tool marker remove TAPE INDEX\n"
                   "       tavisto-tool marker move TAPE INDEX POS\n",
                   stderr);
    }
    return status;
}

int labelCommand(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::fputs("usage: tavisto-tool label TAPE TEXT\n", stderr);
        return 2;
    }
    OpenTape t;
    if (!t.open(args[0])) {
        return 1;
    }
    t.markers.setAutoNameLabel(args[1]);
    return t.save() ? 0 : 1;
}

}  // namespace tavisto::tool
