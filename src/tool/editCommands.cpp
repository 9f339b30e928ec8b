/*
 * Implements the tool's edit subcommands on EditTape, an OpenTape with an EditDeck bound to its
 * parts. Each command checks its arguments (status 2 on a wrong count), opens the tape, turns
 * one-based song numbers into marker indexes and runs the edit. Through finish, it then saves on
 * success or discards on failure (status 0 or 1). Any error after opening discards every tape
 * already opened, so a failed command writes nothing. transfer works on two tapes and saves the
 * destination, and also the source unless that is read-only.
 */
#include "tool/editCommands.h"

#include "edit/editDeck.h"
#include "edit/fadeInOut.h"
#include "edit/insertBlank.h"
#include "edit/songClipboard.h"
#include "edit/songDelete.h"
#include "edit/songJoin.h"
#include "tool/openTape.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace tavisto::tool {

namespace {

struct EditTape : OpenTape {
    EditTape() : OpenTape(true) {}
    // Declared after the OpenTape base, so tape, markers, undo, deck, view and port already exist
    // when the EditDeck binds to them.
    EditDeck edit{tape, markers, undo, deck, view, port};
};

// The marker index of one-based song n, or -1 (told).
int songIndex(EditTape& t, const std::string& text)
{
    int n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // Trailing characters, as in "3x", make the text not a number; it then matches no song.
    const bool number = r.ec == std::errc() && r.ptr == text.data() + text.size();
    int songs = 0;
    for (int i = 0; i < t.tape.numMarkers; ++i) {
        // Only song delimiters are counted, so marks do not shift the numbering. The loop always
        // runs to the end, so the message can give the tape's song count.
        if (t.tape.markers[i].kind == MARKER_SONG && ++songs == n && number) {
            return i;
        }
    }
    std::fprintf(stderr, "tavisto-tool: there is no song %s (the tape has %d)\n", text.c_str(), songs);
    return -1;
}

// The marker a song goes before: song TARGET's delimiter, or the end.
bool targetIndex(EditTape& t, const std::string& text, int& index)
{
    if (text == "end") {
        // numMarkers is one past the last marker, meaning after every song.
        index = t.tape.numMarkers;
        return true;
    }
    index = songIndex(t, text);
    return index >= 0;
}

int finish(EditTape& t, bool ok)
{
    if (!ok) {
        // A failed edit is thrown away unsaved, leaving the file as it was.
        t.discard();
        return 1;
    }
    return t.save() ? 0 : 1;
}

// Seconds as the dialogs read them; false (told with the dialog's message)
// when the text is not a number.
bool parseSeconds(const std::string& text, double& seconds, const char* notNumber)
{
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // *end checks that the whole text was read, so "1.5s" is refused. The empty check is needed
    // because strtod on "" reads nothing yet leaves end at the terminator.
    if (text.empty() || *end != '\0' || !std::isfinite(seconds)) {
        std::fprintf(stderr, "%s\n", notNumber);
        return false;
    }
    return true;
}

// Opens the tape and runs the command on one-based song `song` (its song
// delimiter the one entry of the songs given); exit status as finish gives it.
int editSong(const std::string& path, const std::string& song,
             const std::function<bool(EditTape&, const std::vector<int>& songs)>& command)
{
    EditTape t;
    if (!t.open(path)) {
        return 1;
    }
    const int i = songIndex(t, song);
    if (i < 0) {
        t.discard();
        return 1;
    }
    // The command sees a one-element list holding the song's delimiter.
    return finish(t, command(t, {i}));
}

int usageError(const char* synopsis)
{
    std::fprintf(stderr, "usage: tavisto-tool %s\n", synopsis);
    return 2;
}

}  // namespace

int deleteCommand(const std::vector<std::string>& args)
{
    if (args.size() < 2) {
        return usageError("delete TAPE SONG...");
    }
    EditTape t;
    if (!t.open(args[0])) {
        return 1;
    }
    std::vector<int> songs;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const int i = songIndex(t, args[k]);
        if (i < 0) {
            t.discard();
            return 1;
        }
        songs.push_back(i);
    }
    // Duplicates such as "delete T 2 2" collapse to one index, and the list is ascending whatever
    // the argument order.
    std::sort(songs.begin(), songs.end());
    songs.erase(std::unique(songs.begin(), songs.end()), songs.end());
    return finish(t, deleteSelectedSongs(t.edit, songs));
}

int joinCommand(const std::vector<std::string>& args)
{
    if (args.size() != 3) {
        return usageError("join TAPE FIRST LAST");
    }
    EditTape t;
    if (!t.open(args[0])) {
        return 1;
    }
    const int first = songIndex(t, args[1]);
    // last is looked up only when first was found, so a bad first song is reported once.
    const int last = first < 0 ? -1 : songIndex(t, args[2]);
    if (last < 0) {
        t.discard();
        return 1;
    }
    std::vector<int> songs;
    // Collects the song delimiters from first to last, skipping marks. If last comes before first,
    // the list is empty, and joinSelectedSongs gets the text to show for too short a run.
    for (int i = first; i <= last; ++i) {
        if (t.tape.markers[i].kind == MARKER_SONG) {
            songs.push_back(i);
        }
    }
    return finish(t, joinSelectedSongs(t.edit, songs, "join needs two or more songs in a row"));
}

int moveCommand(const std::vector<std::string>& args)
{
    if (args.size() != 3) {
        return usageError("move TAPE SONG TARGET|end");
    }
    return editSong(args[0], args[1], [&](EditTape& t, const std::vector<int>& songs) {
        int target = 0;
        // TARGET is resolved on the table as it is before the cut removes the song.
        if (!targetIndex(t, args[2], target)) {
            return false;
        }
        SongClipboard clip;
        cutSongs(t.edit, songs, clip);
        return pasteSongs(t.edit, &t.edit, clip, target, quietProgress());
    });
}

int transferCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> a = args;
    bool copy = false;
    // --copy is recognised only as the last argument.
    if (!a.empty() && a.back() == "--copy") {
        copy = true;
        a.pop_back();
    }
    if (a.size() != 3 && a.size() != 4) {
        return usageError("transfer SRC SONG DST [TARGET|end] [--copy]");
    }
    auto src = std::make_unique<EditTape>();
    auto dst = std::make_unique<EditTape>();
    if (!src->open(a[0])) {
        return 1;
    }
    if (!dst->open(a[2])) {
        src->discard();
        return 1;
    }
    const int s = songIndex(*src, a[1]);
    // Without TARGET, the song goes to the end of the destination.
    int target = dst->tape.numMarkers;
    if (s < 0 || (a.size() == 4 && !targetIndex(*dst, a[3], target))) {
        src->discard();
        dst->discard();
        return 1;
    }
    SongClipboard clip;
    if (copy) {
        // A copy leaves the source's tables unchanged; a cut removes the song from them.
        copySongs(src->edit, {s}, clip);
    } else {
        cutSongs(src->edit, {s}, clip);
    }
    if (!pasteSongs(dst->edit, &src->edit, clip, target, quietProgress())) {
        src->discard();
        dst->discard();
        return 1;
    }
    // A read-only source copies and stays as it was.
    bool ok = true;
    if (src->tape.tapeFileReadOnly) {
        src->discard();
    } else {
        ok = src->save();
    }
    // The destination is saved whatever happened to the source; status 1 when either save fails.
    return dst->save() && ok ? 0 : 1;
}

int fadeCommand(const std::vector<std::string>& args)
{
    if (args.size() != 4 || (args[2] != "--in" && args[2] != "--out")) {
        return usageError("fade TAPE SONG --in|--out SECONDS");
    }
    double seconds = 0;
    if (!parseSeconds(args[3], seconds, "フェードイン・アウトの時間が数字ではありません。")) {
        return 1;
    }
    // Whole seconds, as the dialog reads its 16-bit number.
    const int whole = static_cast<int>(std::clamp(std::nearbyint(seconds), -32768.0, 32767.0));
    // whole is rounded to nearest with ties to even under the default rounding mode (2.5 gives 2,
    // 3.5 gives 4) and clamped to 16 bits, all before the tape is opened.
    return editSong(args[0], args[1], [&](EditTape& t, const std::vector<int>& songs) {
        // The usage check allows only --in and --out, so anything other than --out here is --in.
        return fadeInOut(t.edit, songs, args[2] == "--out", whole);
    });
}

int blankCommand(const std::vector<std::string>& args)
{
    if (args.size() != 4 || (args[2] != "--start" && args[2] != "--end")) {
        return usageError("blank TAPE SONG --start|--end SECONDS");
    }
    double seconds = 0;
    if (!parseSeconds(args[3], seconds, "ブランクの時間が数字ではありません。")) {
        return 1;
    }
    // Unlike fade, blank passes the seconds through as given, fractions included.
    return editSong(args[0], args[1], [&](EditTape& t, const std::vector<int>& songs) {
        return insertBlank(t.edit, songs, args[2] == "--end", seconds);
    });
}

}  // namespace tavisto::tool
