/*
 * Implements the info, check and new commands over a tape file's header. info and check read only
 * the header, through loadHeader, into a ToolTape that bundles the port, owner and settings the
 * Tape is built on. info prints every header field, block and marker as one JSON object, and check
 * runs checkTapeFile against the file's length and also looks for a pending header journal. new
 * takes the format and label from the settings file and the limits from its options or the
 * settings, then creates an empty tape and closes it. check adds exit status 3 to the usual 0, 1
 * and 2.
 */
#include "tool/tapeCommands.h"

#include "base/iniFileLib.h"
#include "base/lib.h"
#include "base/programFolder.h"
#include "base/settings.h"
#include "tape/headerJournal.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeCheck.h"
#include "tool/consolePort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace tavisto::tool {

namespace {

// check's exit status for a tape a crash left that the next open repairs:
// apart from 1 (damage) and 2 (usage).
constexpr int CHECK_RECOVERABLE = 3;

// Non-finite values become null, since JSON has no infinity or NaN; to_chars writes the shortest
// text that reads back to the same double, well within 64 characters.
std::string jsonNumber(double v)
{
    if (!std::isfinite(v)) {
        return "null";
    }
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Indexes appear in the list's own order, e.g. [3,0,7]; a comma goes before every entry once out
// holds more than the opening bracket.
std::string jsonIndexes(const BlockList& l)
{
    std::string out = "[";
    for (const std::int16_t b : l.members()) {
        out += (out.size() > 1 ? "," : "") + std::to_string(b);
    }
    return out + "]";
}

// Reads only the header: looking at a tape never changes it, nor waits for
// a program recording into it. fileLength, when given, gets the file's length.
bool loadHeader(const std::vector<std::string>& args, Tape& tape, ConsolePort& port, double* fileLength = nullptr)
{
    const std::string path = args[0];
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0) {
        port.myMsgBox(cannotOpenText(path, errno), vbOKOnly, "");
        return false;
    }
    const bool ok = tape.readTapeHeader(fd);
    // The length comes from fstat on the same descriptor, so it belongs to the file whose header
    // was read; a failed fstat gives 0.
    struct stat st{};
    if (fileLength) {
        *fileLength = ::fstat(fd, &st) == 0 ? static_cast<double>(st.st_size) : 0;
    }
    ::close(fd);
    // The header's result is returned only after close, so the descriptor is released on both
    // outcomes.
    return ok;
}

// The port, owner and settings are declared before tape, so they are constructed first and exist
// when the Tape is built over them; this order must be kept.
struct ToolTape {
    ConsolePort port;
    TapeOwner owner;
    Settings settings;
    NewTapeSettings newTape;
    Tape tape{port, owner, settings, newTape};
};

}  // namespace

int tapeInfoCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fputs("usage: tavisto-tool info TAPE\n", stderr);
        return 2;
    }
    ToolTape t;
    Tape& tape = t.tape;
    if (!loadHeader(args, tape, t.port)) {
        return 1;
    }
    const WaveFormat& f = tape.format;
    std::string out = "{";
    out += "\"version\":" + std::to_string(tape.version);
    out += ",\"extended\":" + std::string(tape.extendedFormat ? "true" : "false");
    out += ",\"autoNameLabel\":" + jsonString(tape.autoNameLabel);
    out += ",\"format\":{\"wFormatTag\":" + std::to_string(f.wFormatTag) + ",\"nChannels\":" + std::to_string(f.nChannels) +
           ",\"nSamplesPerSec\":" + std::to_string(f.nSamplesPerSec) +
           ",\"nAvgBytesPerSec\":" + std::to_string(f.nAvgBytesPerSec) + ",\"nBlockAlign\":" + std::to_string(f.nBlockAlign) +
           ",\"wBitsPerSample\":" + std::to_string(f.wBitsPerSample) + ",\"cbSize\":" + std::to_string(f.cbSize) +
           ",\"wSamplesPerBlock\":" + std::to_string(f.wSamplesPerBlock) + "}";
    out += ",\"playPosition\":" + jsonNumber(tape.playPosition);
    out += ",\"maxBlocks\":" + std::to_string(tape.maxBlocks);
    out += ",\"maxMarkers\":" + std::to_string(tape.maxMarkers);
    out += ",\"numMarkers\":" + std::to_string(tape.numMarkers);
    out += ",\"dataOffset\":" + std::to_string(tape.dataOffset);
    out += ",\"blocks\":[";
    bool first = true;
    // Blocks are listed in posList order, each with its own index into blocks; timeList and
    // freeList follow only as index lists.
    for (const std::int16_t b : tape.posList.members()) {
        const TapeBlock& k = tape.blocks[b];
        out += std::string(first ? "" : ",") + "{\"index\":" + std::to_string(b) +
               ",\"fileOffset\":" + jsonNumber(k.fileOffset) + ",\"size\":" + jsonNumber(k.size) +
               ",\"used\":" + jsonNumber(k.used) + ",\"startDate\":" + jsonNumber(k.startDate) + "}";
        first = false;
    }
    out += "]";
    out += ",\"posList\":" + jsonIndexes(tape.posList);
    out += ",\"timeList\":" + jsonIndexes(tape.timeList);
    out += ",\"freeList\":" + jsonIndexes(tape.freeList);
    out += ",\"markers\":[";
    for (int m = 0; m < tape.numMarkers; ++m) {
        const Marker& k = tape.markers[m];
        out += std::string(m ? "," : "") + "{\"kind\":" + std::to_string(k.kind) + ",\"pos\":" + jsonNumber(k.pos) +
               ",\"comment\":" + jsonString(k.commentText()) +
               ",\"inPlayList\":" + (k.inPlayList ? "true" : "false") + "}";
    }
    out += "]";
    out += ",\"tapeLength\":" + jsonNumber(tape.getTapeLength());
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int tapeCheckCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fputs("usage: tavisto-tool check TAPE\n", stderr);
        return 2;
    }
    ToolTape t;
    double fileLength = 0;
    if (!loadHeader(args, t.tape, t.port, &fileLength)) {
        return 1;
    }
    TapeFileCheck c = checkTapeFile(t.tape, fileLength);
    // The header read was the one the journal makes; the file itself holds
    // it only once the next open for writing has applied the journal.
    if (const int fd = openRegularFile(args[0], O_RDONLY); fd >= 0) {
        HeaderJournal journal;
        // Any journal state but VALID adds nothing, and a file that cannot be reopened skips this
        // check without failing it.
        if (loadHeaderJournal(args[0], fd, journal) == JournalState::VALID) {
            c.recoverable.push_back("header: a write-back a crash broke off waits in " + headerJournalPath(args[0]));
        }
        ::close(fd);
    }
    for (const std::string& v : c.faults) {
        std::printf("%s\n", v.c_str());
    }
    // Faults take precedence: a tape with both faults and recoverable items prints only the faults
    // and exits 1.
    if (!c.faults.empty()) {
        return 1;
    }
    if (!c.recoverable.empty()) {
        for (const std::string& v : c.recoverable) {
            std::printf("recoverable: %s\n", v.c_str());
        }
        std::printf("recoverable: nothing is lost; opening the tape for writing repairs it\n");
        return CHECK_RECOVERABLE;
    }
    std::printf("ok\n");
    return 0;
}

int tapeNewCommand(const std::vector<std::string>& args)
{
    std::string path;
    int maxBlocks = -1;
    int maxMarkers = -1;
    // Each limit option needs a value from 10 to 32767, which fits the int16 fields it ends in. A
    // limit option with no value after it, an unknown option or a second path clears path and ends
    // the loop, which leads to the usage text.
    for (std::size_t i = 0; i < args.size(); ++i) {
        int* limit = args[i] == "--max-blocks" ? &maxBlocks : args[i] == "--max-markers" ? &maxMarkers : nullptr;
        if (limit && i + 1 < args.size()) {
            const std::string& v = args[++i];
            const auto r = std::from_chars(v.data(), v.data() + v.size(), *limit);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || *limit < 10 || *limit > 32767) {
                std::fprintf(stderr, "tavisto-tool new: %s must be a number from 10 to 32767\n", args[i - 1].c_str());
                return 2;
            }
        } else if (!limit && path.empty() && args[i].compare(0, 2, "--") != 0) {
            path = args[i];
        } else {
            path.clear();
            break;
        }
    }
    // The two limits come together or not at all: --max-blocks without --max-markers, or the
    // reverse, is a usage error.
    if (path.empty() || (maxBlocks < 0) != (maxMarkers < 0)) {
        std::fputs("usage: tavisto-tool new TAPE [--max-blocks M --max-markers K]\n", stderr);
        return 2;
    }
    ToolTape t;
    // Format and label are read as the record command reads them: the built-in format overridden
    // by the settings file, the label cut to 64 ANSI bytes.
    IniFile ini(settingsPathIn(resolveProgramFolder(executableFolder())));
    t.tape.format = builtInFormat();
    loadFormatSetting(ini, t.tape.format);
    std::string label = t.tape.autoNameLabel;
    ini.readIniString("General", "AutoNameLabel", label);
    t.tape.autoNameLabel = cutToAnsiBytes(label, 64);
    // maxBlocks is above 0 only when both options were given, so the options then replace the
    // settings file's new-tape values entirely.
    if (maxBlocks > 0) {
        t.newTape = {true, static_cast<std::int16_t>(maxMarkers), static_cast<std::int16_t>(maxBlocks)};
    } else {
        loadNewTapeSettings(ini, t.newTape);
    }
    if (!t.tape.newTapeFile(absolutePath(path))) {
        return 1;
    }
    // The command only creates the file, so the tape is closed at once.
    t.tape.closeTapeFile();
    return 0;
}

}  // namespace tavisto::tool
