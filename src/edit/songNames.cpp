/*
 * Turns the tape's song delimiters into text and back. songListFileText builds the list file's
 * contents, and songNameLines splits pasted or read text into lines that assignLines hands out in
 * table order through assignNextSongName, which skips marks. Each SongNames method that changes
 * comments first calls prepareForUndo(false), so the change is one undo step, and ends with
 * refreshDisplays to redraw the record position and the caption. writeSongList writes through a
 * raw descriptor, retries interrupted writes and reports any failure through the message port.
 */
#include "edit/songNames.h"

#include "base/lib.h"
#include "edit/nameListFile.h"
#include "tape/songListText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tavisto {

const char* const editCommentTitle = "曲名 / コメントの編集";

std::string songListFileText(const Markers& markers)
{
    return createSongList(markers) + "\r\n";
}

std::vector<std::string> songNameLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // Splitting examples: "a\r\nb" gives "a" then "b", and "a\r\n" gives only "a", because the
        // loop ends when at reaches the size, so no empty last line is added.
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        // CR LF is stepped over as one break, while a lone CR or LF steps one byte, so "a\n\nb"
        // gives "a", "", "b".
        at = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

void assignNextSongName(Markers& markers, int& k, const std::string& name)
{
    const Tape& tape = markers.tape();
    // Marks are skipped, so k stops at the first song delimiter at or after k, or at numMarkers.
    while (k < tape.numMarkers && tape.markers[k].kind != MARKER_SONG) {
        ++k;
    }
    // With no song left, k stays at numMarkers and the name is dropped.
    if (k < tape.numMarkers) {
        markers.setComment(k, name);
        ++k;
    }
}

std::string editCommentPrompt(const Tape& tape, int markerIndex)
{
    if (tape.markers[markerIndex].kind != MARKER_SONG) {
        return "マーク";
    }
    // songNo counts from zero and is shown from one.
    return "曲番:" + std::to_string(tape.markers[markerIndex].songNo + 1);
}

SongNames::SongNames(Markers& markers, Undo& undo, TapeView& view, MessagePort& port)
    : markers_(markers), undo_(undo), view_(view), port_(port)
{
}

bool SongNames::writeSongList(const std::string& path)
{
    const std::string text = songListFileText(markers_);
    // O_TRUNC keeps no tail of an older, longer file; the 0666 mode is still narrowed by the
    // umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    // errno is taken right after open, so a failed open reports its own cause.
    int err = errno;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried without counting anything.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write also counts as failure; otherwise the loop would never end.
        if (n <= 0) {
            err = errno;
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // A failing close only counts when everything before it succeeded, so the first error's errno
    // is the one reported.
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        port_.myMsgBox("ファイルが作成できません。" + path + " " + systemErrorText(err), vbOKOnly, "");
    }
    return ok;
}

int SongNames::assignLines(const std::vector<std::string>& lines)
{
    undo_.prepareForUndo(false);
    int k = 0;
    int named = 0;
    const Tape& tape = markers_.tape();
    for (const std::string& line : lines) {
        // Lines beyond the last marker are not used.
        if (k >= tape.numMarkers) {
            break;
        }
        const int before = k;
        assignNextSongName(markers_, k, line);
        // Trailing marks move k without naming anything.
        named += k > before && tape.markers[k - 1].kind == MARKER_SONG ? 1 : 0;
    }
    refreshDisplays();
    return named;
}

int SongNames::pasteSongNames(const std::string& text)
{
    return assignLines(songNameLines(text));
}

int SongNames::readSongNames(const std::string& path)
{
    const Tape& tape = markers_.tape();
    // The song count limits how many lines readNameListFile reads.
    std::size_t songs = 0;
    for (int i = 0; i < tape.numMarkers; ++i) {
        songs += tape.markers[i].kind == MARKER_SONG ? 1 : 0;
    }
    std::vector<std::string> lines;
    if (!readNameListFile(path, songs, port_, lines)) {
        // -1 tells a failed read apart from a read that named no song (0).
        return -1;
    }
    return assignLines(lines);
}

void SongNames::renumberSongs(const std::vector<int>& selected, int operation, int items, const std::string& text)
{
    undo_.prepareForUndo(false);
    Tape& tape = markers_.tape();
    // n counts only the selected song delimiters: selected songs at markers 2, 5 and 7 get 001,
    // 002 and 003, whatever their songNo.
    int n = 1;
    for (int i = 0; i < tape.numMarkers; ++i) {
        if (tape.markers[i].kind != MARKER_SONG) {
            continue;
        }
        // Marks in the selection never reach this test, and the order of selected does not matter.
        if (std::find(selected.begin(), selected.end(), i) == selected.end()) {
            continue;
        }
        const std::string number = formatNo3(n);
        // ITEMS_NUMBER_TEXT, and any value not listed, gives number followed by text.
        const std::string piece = items == ITEMS_NUMBER        ? number
                                  : items == ITEMS_TEXT        ? text
                                  : items == ITEMS_TEXT_NUMBER ? text + number
                                                               : number + text;
        const std::string old = markers_.getComment(i);
        // Any operation other than replace or insert-before appends.
        markers_.setComment(i, operation == RENAME_REPLACE         ? piece
                               : operation == RENAME_INSERT_BEFORE ? piece + old
                                                                   : old + piece);
        ++n;
    }
    refreshDisplays();
}

bool SongNames::canEditComment(int selectedMarker, const std::vector<int>& selected)
{
    const Tape& tape = markers_.tape();
    if (selectedMarker < 0 || selectedMarker >= tape.numMarkers) {
        return false;
    }
    int songs = 0;
    // Out-of-range indexes and marks are not counted, so a selection without songs passes.
    for (const int i : selected) {
        songs += i >= 0 && i < tape.numMarkers && tape.markers[i].kind == MARKER_SONG ? 1 : 0;
    }
    if (songs > 1) {
        port_.myMsgBox("複数の曲が選択されています。一つだけ選択してください。", vbOKOnly, "");
        return false;
    }
    return true;
}

void SongNames::setEditedComment(int markerIndex, const std::string& text)
{
    undo_.prepareForUndo(false);
    markers_.setComment(markerIndex, text);
    refreshDisplays();
}

void SongNames::refreshDisplays()
{
    view_.updateRecPosDisplay();
    view_.updateCaption();
}

}  // namespace tavisto
