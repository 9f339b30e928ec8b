/*
 * Parses the export command line into Options and turns any one-based song numbers into marker
 * indexes on the opened tape. It then fills an ExportRequest and hands it to runExport, along with
 * an ExportDriver built over the OpenTape's tape, port, markers, undo, deck and view. Each file
 * path the driver reports as written is printed to stdout straight away. The tape is saved after
 * the export whether or not the export succeeded. The exit code is 0 only when both succeed, 1
 * otherwise, and 2 for a usage error.
 */
#include "tool/exportCommand.h"

#include "edit/exportDriver.h"
#include "edit/exportFormats.h"
#include "tool/openTape.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace tavisto::tool {

namespace {

const char* const kUsage =
    "usage: tavisto-tool export TAPE --to DIR [--format wav|mp3|wma|flac|opus] [--songs all|playlist|N[,N...]] "
    "[--add-song-no] [--overwrite ask|always|skip] [--delete]\n";

struct Options {
    std::string tape;
    std::string to;
    int format = EXPORT_WAV;
    ExportSongs songChoice = ExportSongs::All;
    std::vector<int> songs;  // one-based, for ExportSongs::Selected
    bool addSongNo = false;
    OverwriteRule overwrite = OverwriteRule::Ask;
    bool remove = false;
};

// Sets out to the position of value in names, so the order of names must match the values of
// Choice. For example, "flac" is index 3 in the format list. An unknown value leaves out unchanged
// and returns false.
template <typename Choice>
bool pick(const std::string& value, std::initializer_list<const char*> names, Choice& out)
{
    int i = 0;
    for (const char* n : names) {
        if (value == n) {
            out = static_cast<Choice>(i);
            return true;
        }
        ++i;
    }
    return false;
}

// Each comma-separated item must be a whole positive decimal with nothing after it, so "2,5" gives
// {2,5}, while "2,,5", "2x" and "0" fail. Numbers are appended, so a repeated --songs adds to the
// earlier list.
bool songNumbers(const std::string& text, std::vector<int>& out)
{
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int n = 0;
        const auto r = std::from_chars(item.data(), item.data() + item.size(), n);
        if (r.ec != std::errc() || r.ptr != item.data() + item.size() || n < 1) {
            return false;
        }
        out.push_back(n);
    }
    return !out.empty();
}

bool parse(const std::vector<std::string>& args, Options& o)
{
    // The tape path must be the first argument; an option in that place is a usage error.
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        return false;
    }
    o.tape = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The two flags without a value are tested before this check, so they also work as the
        // last argument. Every other option needs a following value.
        const bool hasValue = i + 1 < args.size();
        if (a == "--add-song-no") {
            o.addSongNo = true;
        } else if (a == "--delete") {
            o.remove = true;
        } else if (!hasValue) {
            return false;
        } else if (a == "--to") {
            o.to = args[++i];
        } else if (a == "--format") {
            if (!pick(args[++i], {"wav", "mp3", "wma", "flac", "opus"}, o.format)) {
                return false;
            }
        } else if (a == "--overwrite") {
            if (!pick(args[++i], {"ask", "always", "skip"}, o.overwrite)) {
                return false;
            }
        } else if (a == "--songs") {
            const std::string& v = args[++i];
            if (v == "all") {
                o.songChoice = ExportSongs::All;
            } else if (v == "playlist") {
                o.songChoice = ExportSongs::PlayList;
            } else if (songNumbers(v, o.songs)) {
                o.songChoice = ExportSongs::Selected;
            } else {
                return false;
            }
        } else {
            return false;
        }
    }
    // --to is the only required option; everything else keeps its Options default.
    return !o.to.empty();
}

}  // namespace

int exportCommand(const std::vector<std::string>& args)
{
    Options o;
    if (!parse(args, o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    OpenTape t;
    if (!t.open(o.tape)) {
        return 1;
    }
    std::vector<int> selected;
    // Linear search for the song marker whose zero-based songNo plus one equals n. With --songs 3,
    // it matches the marker with songNo 2.
    for (int n : o.songs) {
        int found = -1;
        for (int i = 0; i < t.tape.numMarkers && found < 0; ++i) {
            if (t.tape.markers[i].kind == MARKER_SONG && t.tape.markers[i].songNo + 1 == n) {
                found = i;
            }
        }
        if (found < 0) {
            std::fprintf(stderr, "tavisto-tool: there is no song %d\n", n);
            // An unknown song number closes the tape without saving it.
            t.tape.closeTapeFile();
            return 1;
        }
        selected.push_back(found);
    }
    // Sorting and dropping duplicates means "3,1,3" exports the two matching marker indexes once
    // each, in tape order.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    // The options stand for the dialog's choices; the encoders write as the
    // settings say. The settings file is left as it is.
    ExportRequest request;
    request.format = o.format;
    request.encoder = storedEncoderOptions(t.settings);
    request.songs = o.songChoice;
    request.folder = absolutePath(o.to);
    request.overwrite = o.overwrite;
    request.addSongNo = o.addSongNo;
    request.deleteExported = o.remove;

    // A 512 KiB working buffer, lent to ExportIo by pointer and size. It is declared before io and
    // driver, so it stays alive as long as they do.
    std::vector<std::uint8_t> buffer(524288);
    ExportIo io{t.tape, t.port, silentSpeech(), quietProgress(), buffer.data(), buffer.size()};
    ExportDriver driver(io, t.markers, t.undo, t.deck, t.view);
    driver.fileWritten = [](const std::string& path) {
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    };
    const bool ok = runExport(driver, t.undo, request, selected, false);
    // The save runs even when the export failed, and a failed save alone also gives exit code 1.
    const bool saved = t.save();
    return ok && saved ? 0 : 1;
}

}  // namespace tavisto::tool
