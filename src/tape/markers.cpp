/*
 * Keeps the tape's marker table sorted by position and its song links current. insertMarkerAt and
 * removeMarker shift entries, mark the header modified and rerun linkMarkers. That keeps songNo,
 * prevSong, nextSong and ownerSong matching the current order. insertMarker and refreshAfterChange
 * add the selection and display updates on top. The position searches and song lengths read that
 * order and those links.
 */
#include "tape/markers.h"

#include "base/ansiText.h"
#include "base/dateTime.h"
#include "base/iniFileLib.h"
#include "base/lib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tavisto {

Markers::Markers(Tape& tape, DeckState& deck, TapeView& view, MessagePort& port, const Settings& settings)
    : tape_(tape), deck_(deck), view_(view), port_(port), settings_(settings)
{
}

bool Markers::isTapeEmpty() const
{
    return !tape_.fileOpened || currentTapeEnd(deck_, tape_) <= 0;
}

int Markers::insertMarker(std::int16_t kind, double pos, bool select, bool inheritName, bool silent)
{
    if (tape_.numMarkers >= tape_.maxMarkers) {
        if (!silent) {
            port_.systemMsgBox("これ以上、曲間やマークは追加できません", vbOKOnly, "");
        }
        return -1;
    }
    // A marker outside the tape would make every search and song length wrong.
    if (!std::isfinite(pos) || pos < 0 || pos > currentTapeEnd(deck_, tape_) ||
        (kind != MARKER_SONG && kind != MARKER_MARK)) {
        return -1;
    }
    int i = 0;
    std::string containingSong;
    // i ends at the first marker past pos, so a new marker at the same position as existing ones
    // goes after them. containingSong holds the name of the last delimiter at or before pos.
    // Example: song A at 0 and a mark at 1000; pos 1000 gives i = 2 and inherits A.
    while (i < tape_.numMarkers && tape_.markers[i].pos <= pos) {
        if (tape_.markers[i].kind == MARKER_SONG) {
            containingSong = getComment(i);
        }
        ++i;
    }
    Marker m;
    m.kind = kind;
    m.pos = pos;
    m.inPlayList = false;
    if (kind == MARKER_SONG) {
        // Marks get no comment. automaticName may advance the numbering counter, so it runs only
        // when no name is inherited.
        m.comment = normalizeComment(inheritName ? containingSong : automaticName(pos));
    }
    insertMarkerAt(i, m);

    if (select) {
        selection_.moveTo(i);  // the list's rows are still those before the insertion
    } else {
        // Without selecting, the current row index moves past the new entry so it stays on its
        // marker.
        selection_.markerInserted(i);
    }
    refreshAfterChange();
    return i;
}

std::string Markers::automaticName(double pos)
{
    const std::string timerLabel = deck_.timerAutoNameLabel();
    // A label from the deck's timer wins over the tape's own label.
    const std::string& label = timerLabel.empty() ? tape_.autoNameLabel : timerLabel;
    // With dates on, the name is the label plus two-digit year, month, day, hour, minute and
    // second of the recording date at pos; the counter is left untouched.
    if (settings_.useAutoNameDate) {
        const DateParts d = splitDate(tape_.recordingDateAt(pos));
        char text[32];
        std::snprintf(text, sizeof text, "%02d%02d%02d_%02d%02d%02d", d.year % 100, d.month, d.day, d.hour,
                      d.minute, d.second);
        return label + text;
    }
    const std::string name = label + formatNo3(tape_.nextAutoNameNumber);
    // The counter stops at 32767, the int16 maximum, so later names repeat that number instead of
    // overflowing.
    if (tape_.nextAutoNameNumber < 32767) {
        ++tape_.nextAutoNameNumber;
    }
    return name;
}

int Markers::addMarkAtRecPos(std::int16_t kind)
{
    double pos = currentTapeEnd(deck_, tape_);
    if (deck_.isRecording()) {
        // While recording, the position goes back by deck_.unheardRecordedBytes(), clamped at 0.
        pos = std::max(0.0, pos - deck_.unheardRecordedBytes());
    }
    return insertMarker(kind, pos, true, false, false);
}

void Markers::insertMarkerAt(int i, const Marker& m)
{
    // A full table or an index outside 0..numMarkers ends silently.
    if (i < 0 || i > tape_.numMarkers || tape_.numMarkers >= tape_.maxMarkers) {
        return;
    }
    // Entries from i on move one slot later, from the end backwards, so none is overwritten before
    // it is copied.
    for (int k = tape_.numMarkers; k > i; --k) {
        // copyMarker moves only kind, pos, comment and inPlayList; linkMarkers rebuilds the links
        // afterwards.
        copyMarker(tape_.markers[k - 1], tape_.markers[k]);
    }
    tape_.markers[i] = m;
    ++tape_.numMarkers;
    tape_.headerIsModified = true;
    linkMarkers();
}

void Markers::removeMarker(int i)
{
    if (i < 0 || i >= tape_.numMarkers) {
        return;
    }
    for (int k = i; k + 1 < tape_.numMarkers; ++k) {
        copyMarker(tape_.markers[k + 1], tape_.markers[k]);
    }
    --tape_.numMarkers;
    // tableShrunk only pulls a current row past the end back to the last entry. It does not shift
    // the row when an earlier entry goes.
    selection_.tableShrunk(tape_.numMarkers);
    tape_.headerIsModified = true;
    linkMarkers();
    view_.updateCaption();
}

void Markers::moveMarker(int src, int dst)
{
    if (src < 0 || src >= tape_.numMarkers || dst < 0 || dst > tape_.numMarkers) {
        return;
    }
    Marker copy;
    copyMarker(tape_.markers[src], copy);
    const bool wasSelected = src == selection_.current();
    removeMarker(src);
    // Removing src shifts later entries down, so a dst beyond src is one less. Example: src 1, dst
    // 4 puts the marker at 3, before the entry that was at 4.
    const int at = src < dst ? dst - 1 : dst;
    insertMarkerAt(at, copy);
    if (wasSelected) {
        // Restores src as current so moveTo deselects the row the list still shows before
        // selecting at.
        selection_.setCurrent(src);
        selection_.moveTo(at);
    }
    tape_.headerIsModified = true;
}

void Markers::copyMarker(const Marker& source, Marker& target)
{
    target.kind = source.kind;
    target.pos = source.pos;
    target.comment = source.comment;
    target.inPlayList = source.inPlayList;
}

void Markers::linkMarkers()
{
    // p is the last delimiter seen. Marks before the first delimiter get ownerSong -1, and
    // delimiters number from 0. Example: song, mark, song gives songNo 0 and 1, the mark's
    // ownerSong 0, and nextSong of entry 0 becomes 2.
    int p = -1;
    for (int i = 0; i < tape_.numMarkers; ++i) {
        Marker& m = tape_.markers[i];
        if (m.kind == MARKER_SONG) {
            if (p >= 0) {
                tape_.markers[p].nextSong = static_cast<std::int16_t>(i);
                m.songNo = static_cast<std::int16_t>(tape_.markers[p].songNo + 1);
            } else {
                m.songNo = 0;
            }
            m.prevSong = static_cast<std::int16_t>(p);
            m.nextSong = -1;
            p = i;
        } else {
            m.ownerSong = static_cast<std::int16_t>(p);
        }
    }
    lastSongDelimiter = static_cast<std::int16_t>(p);
}

int Markers::previousSongDelimiter(int i) const
{
    const Marker& m = tape_.markers[i];
    // For a delimiter the song before it, for a mark the song it lies in; -1 when there is none.
    return m.kind == MARKER_SONG ? m.prevSong : m.ownerSong;
}

void Markers::adjustCurrentMarker(int direction, MarkerStep step)
{
    const int i = selection_.current();
    if (tape_.numMarkers == 0 || i < 0 || i >= tape_.numMarkers || direction == 0) {
        return;
    }
    const WaveFormat& f = tape_.format;
    const double seconds =
        (step == MarkerStep::large || settings_.fastPlayAccel) ? settings_.adjustStep2 : settings_.adjustStep;
    const double align = f.nBlockAlign > 0 ? f.nBlockAlign : 1;
    // Seconds become bytes rounded to whole frames, at least one frame. Example: 176400 bytes/s,
    // 0.1 s and align 4 give b = 17640, c = 4410, bytes = 17640.
    const double b = std::nearbyint(f.nAvgBytesPerSec * seconds);
    const double c = std::nearbyint(b / align);
    const double bytes = std::max(c, 1.0) * align;

    Marker& m = tape_.markers[i];
    if (direction < 0) {
        // Clamping at the neighbours keeps the table sorted without relinking; the last marker
        // stops at the tape's current end.
        const double floor = i > 0 ? tape_.markers[i - 1].pos : 0;
        m.pos = std::max(m.pos - bytes, floor);
    } else {
        const double ceiling = i + 1 < tape_.numMarkers ? tape_.markers[i + 1].pos : currentTapeEnd(deck_, tape_);
        m.pos = std::min(m.pos + bytes, ceiling);
    }
    tape_.headerIsModified = true;
    view_.updateListItem(i);
    // Moving a delimiter changes the length of the song before it, so that row is redrawn too.
    if (m.kind == MARKER_SONG && i > 0) {
        const int prev = previousSongDelimiter(i);
        if (prev >= 0) {
            view_.updateListItem(prev);
        }
    }
    view_.markersChanged();
}

std::string Markers::getComment(int i) const
{
    if (i < 0 || i >= tape_.numMarkers) {
        return {};
    }
    return tape_.markers[i].commentText();
}

void Markers::setComment(int i, const std::string& text)
{
    if (i < 0 || i >= tape_.numMarkers) {
        return;
    }
    tape_.markers[i].comment = normalizeComment(text);
    tape_.headerIsModified = true;
    view_.updateListItem(i);
}

std::array<char, 80> Markers::normalizeComment(const std::string& text)
{
    Marker m;
    m.setCommentText(trimTrailingBreaks(text));
    return m.comment;
}

// Walks from hint instead of searching the whole table. Example: markers at 0, 100 and 200, pos
// 150, hint 2: 150 < 200, markers[1] at 100 is not past pos, so it returns 1.
int Markers::posToMarkerNo(double pos, int hint) const
{
    const int n = tape_.numMarkers;
    if (n <= 0) {
        return 0;
    }
    int i = std::clamp(hint, 0, n - 1);
    if (pos < tape_.markers[i].pos) {
        while (i > 0 && tape_.markers[i - 1].pos > pos) {
            --i;
        }
        // i is the first marker after pos; the one before it is at or before.
        return i > 0 ? i - 1 : 0;
    }
    while (i + 1 < n && tape_.markers[i + 1].pos <= pos) {
        ++i;
    }
    return i;
}

int Markers::posToSongDelimiter(double pos, int hint) const
{
    const int n = posToMarkerNo(pos, hint);
    // n reaches numMarkers only when the table is empty, as posToMarkerNo then returns 0.
    if (n >= tape_.numMarkers) {
        return -1;
    }
    // A mark gives the song it lies in, which is -1 before the first delimiter.
    return tape_.markers[n].kind == MARKER_MARK ? previousSongDelimiter(n) : n;
}

double Markers::getNextSongPos(int i) const
{
    if (i >= 0 && i < tape_.numMarkers) {
        const int next = tape_.markers[i].nextSong;
        // The last song has nextSong -1; it and any bad index run to the tape's current end.
        if (next > i && next < tape_.numMarkers) {
            return tape_.markers[next].pos;
        }
    }
    return currentTapeEnd(deck_, tape_);
}

double Markers::getSongLength(int i) const
{
    if (i < 0 || i >= tape_.numMarkers) {
        return 0;
    }
    return getNextSongPos(i) - tape_.markers[i].pos;
}

void Markers::updateSongSerial()
{
    const std::string& label = tape_.autoNameLabel;
    double largest = 0;
    for (int i = 0; i < tape_.numMarkers; ++i) {
        if (tape_.markers[i].kind != MARKER_SONG) {
            continue;
        }
        const std::string comment = getComment(i);
        // Only delimiters whose names start with the tape's label count.
        if (comment.compare(0, label.size(), label) != 0) {
            continue;
        }
        // Three characters after the label, not bytes: 無題1000 counts as 100.
        std::string digits;
        std::size_t at = label.size();
        for (int chars = 0; chars < 3 && at < comment.size(); ++chars) {
            std::size_t len = 1;
            // A character is its lead byte plus following bytes of the form 10xxxxxx, so multibyte
            // digits are taken whole.
            while (at + len < comment.size() && (static_cast<unsigned char>(comment[at + len]) & 0xC0) == 0x80) {
                ++len;
            }
            digits += comment.substr(at, len);
            at += len;
        }
        largest = std::max(largest, leadingNumber(digits));
    }
    // Largest plus one, capped at 32767 so the int16 cast holds; with no labelled song the next
    // number is 1.
    tape_.nextAutoNameNumber = static_cast<std::int16_t>(std::min(32767.0, std::nearbyint(largest) + 1));
}

void Markers::setAutoNameLabel(const std::string& text)
{
    tape_.autoNameLabel = cutToAnsiBytes(text, 64);
    tape_.headerIsModified = true;
}

void Markers::refreshAfterChange()
{
    tape_.headerIsModified = true;
    // Links are rebuilt before the views redraw, since the song list reads songNo and the links.
    linkMarkers();
    view_.refreshSongList();
    view_.updatePlayListInfo();
    view_.updateRecPosDisplay();
    view_.updatePlayPosDisplay();
    view_.updateCaption();
}

}  // namespace tavisto
