/*
 * Moves songs by relinking the tape's blocks in time order, copying no audio. moveRegion splits at
 * a, b and c and puts the blocks of [a, b) after the block ending at c, and moveSongRegion adds
 * the undo notice and reorders and shifts the markers. moveSong finds a song's stretch and
 * destination from marker indexes. moveSongsWithinTape asks once, then moves each clipboard song
 * and corrects the later indexes after every move.
 */
#include "edit/songMove.h"

#include "edit/songClipboard.h"
#include "tape/songListText.h"

#include <vector>

namespace tavisto {

namespace {

// The description of the song a paste before marker t follows: the previous
// song of a song delimiter, the song of a mark ("" when there is none).
std::string songBefore(const Markers& markers, int t)
{
    const Marker& m = markers.tape().markers[t];
    const int prev = m.kind == MARKER_SONG ? m.prevSong : m.ownerSong;
    return prev >= 0 ? getSongDescription(markers, prev) : std::string();
}

int firstSongDelimiter(const Tape& tape)
{
    for (int i = 0; i < tape.numMarkers; ++i) {
        if (tape.markers[i].kind == MARKER_SONG) {
            return i;
        }
    }
    return -1;
}

bool refuseInsideStretch(EditDeck& w, double a, double b, double c)
{
    // Only a destination strictly inside is refused; c at a or b moves nothing and passes.
    if (c > a && c < b) {
        w.port.myMsgBox("移動先が移動する曲の中にあります。", vbOKOnly, "");
        return true;
    }
    return false;
}

// Puts the markers of [a, b) where their audio went: the table is reordered
// so that it stays sorted, and every position follows the move.
void refileMarkers(EditDeck& w, double a, double b, double c)
{
    Tape& tape = w.tape;
    const double length = b - a;
    std::vector<int> before, moved, between, after;
    for (int i = 0; i < tape.numMarkers; ++i) {
        const double p = tape.markers[i].pos;
        if (p >= a && p < b) {
            moved.push_back(i);
        } else if (a > c ? (p >= c && p < a) : (p >= b && p < c)) {
            between.push_back(i);
        } else if (p < (a > c ? c : a)) {
            before.push_back(i);
        } else {
            after.push_back(i);
        }
    }
    // A backward move (a > c) puts the moved group ahead of the passed-over one, and a forward
    // move puts it behind.
    std::vector<int> order = before;
    if (a > c) {
        order.insert(order.end(), moved.begin(), moved.end());
        order.insert(order.end(), between.begin(), between.end());
    } else {
        order.insert(order.end(), between.begin(), between.end());
        order.insert(order.end(), moved.begin(), moved.end());
    }
    order.insert(order.end(), after.begin(), after.end());

    // The old entries are copied first because the loop overwrites entries it still reads.
    const std::vector<Marker> old(tape.markers.begin(), tape.markers.begin() + tape.numMarkers);
    const int selected = w.markers.selection().current();
    for (int k = 0; k < static_cast<int>(order.size()); ++k) {
        const int i = order[k];
        Markers::copyMarker(old[i], tape.markers[k]);
        double& p = tape.markers[k].pos;
        // Forward, with a 100, b 300 and c 700: a marker at 150 moves by c − b to 550, and one at
        // 500 moves back by 200 to 300. Backward, with a 500, b 700 and c 100: 550 moves by c − a
        // to 150, and 300 moves up to 500.
        if (p >= a && p < b) {
            p += a > c ? c - a : c - b;
        } else if (a > c && p >= c && p < a) {
            p += length;
        } else if (a < c && p >= b && p < c) {
            p -= length;
        }
        if (i == selected && k != i) {
            w.markers.selection().moveTo(k);
        }
    }
    tape.headerIsModified = true;
    w.markers.linkMarkers();
}

}  // namespace

bool moveRegion(EditDeck& w, double a, double b, double c)
{
    Tape& tape = w.tape;
    if (refuseInsideStretch(w, a, b, c)) {
        return false;
    }
    // An empty stretch or a destination at either of its ends changes nothing, yet counts as
    // success.
    if (!(b > a) || c == a || c == b) {
        return true;  // nothing moves
    }
    std::int16_t x = -1, startA = -1, y = -1, startB = -1, endC = -1, z = -1;
    // startA and startB open the stretch and the block after it, and endC is the block ending at
    // c; when endC is negative, the first block goes to the list head.
    if (!tape.splitTape(a, x, startA) || !tape.splitTape(b, y, startB) || !tape.splitTape(c, endC, z)) {
        return false;
    }
    int lastInserted = endC;
    // Each block is re-inserted after the one placed before it, so the stretch keeps its order;
    // next is read before the block leaves the list.
    for (int blk = startA; blk >= 0 && blk != startB;) {
        const int next = tape.timeList.nextOf(blk);
        tape.timeList.deleteFromList(blk, w.port);
        if (lastInserted < 0) {
            tape.timeList.addToListHead(blk, w.port);
        } else {
            tape.timeList.addToListAfter(lastInserted, blk, w.port);
        }
        lastInserted = blk;
        blk = next;
    }
    tape.headerIsModified = true;
    return true;
}

bool moveSongRegion(EditDeck& w, double a, double b, double c)
{
    if (!moveRegion(w, a, b, c)) {
        return false;
    }
    if (!(b > a) || c == a || c == b) {
        return true;
    }
    // The notice counts the destination in the tape without the stretch, so
    // a move towards the end lands length bytes earlier than c.
    const double length = b - a;
    // With a 100, length 200 and c 700, the notice's destination is 500.
    w.undo.notifyEdit({EDIT_MOVED, a, length, c > a ? c - length : c}, true);
    refileMarkers(w, a, b, c);
    w.markers.refreshAfterChange();
    return true;
}

bool moveSong(EditDeck& w, int s, int t)
{
    return inUndoBracket(w, [&] {
        Tape& tape = w.tape;
        if (s < 0 || s >= tape.numMarkers || tape.markers[s].kind != MARKER_SONG) {
            return false;
        }
        t = std::max(t, 0);
        if (t > tape.numMarkers) {
            return false;
        }
        if (s == t) {
            return true;
        }
        if (w.refuseFragmented(3)) {
            return false;
        }
        w.markers.linkMarkers();
        const double d = tape.markers[s].pos;
        const int next = tape.markers[s].nextSong;
        double e = 0;
        if (next >= 0) {
            e = tape.markers[next].pos;
        } else if (w.deck.isRecording()) {
            w.port.myMsgBox("録音中の曲は移動できません。", vbOKOnly, "");
            return false;
        } else {
            e = tape.getTapeLength();
        }
        double f = 0;
        if (t < tape.numMarkers) {
            f = tape.markers[t].pos;
        } else if (w.deck.isRecording()) {
            w.port.myMsgBox("録音中の曲の後には移動できません", vbOKOnly, "");
            return false;
        } else {
            f = tape.getTapeLength();
        }
        if (refuseInsideStretch(w, d, e, f)) {
            return false;
        }
        return inUndoBracket(w, [&] { return moveSongRegion(w, d, e, f); });
    });
}

bool moveSongsWithinTape(EditDeck& w, SongClipboard& clip, int t)
{
    if (w.refuseReadOnly() || clip.count() == 0) {
        return false;
    }
    Tape& tape = w.tape;
    w.markers.linkMarkers();
    std::string text = clip.description + " を\r\n";
    // The question names the place: before the first song at t 0, between two songs when marker t
    // has one before it, before marker t's song otherwise, and else after the last song.
    const int first = firstSongDelimiter(tape);
    if (t <= 0 && first >= 0) {
        text += getSongDescription(w.markers, first) + " の前に移動します。";
    } else if (t > 0 && t < tape.numMarkers && !songBefore(w.markers, t).empty()) {
        text += songBefore(w.markers, t) + " と\r\n" + getSongDescription(w.markers, t) + " の間に移動します。";
    } else if (t > 0 && t < tape.numMarkers) {
        text += getSongDescription(w.markers, t) + " の前に移動します。";
    } else {
        text += getSongDescription(w.markers, w.markers.lastSongDelimiter) + " の後に移動します。";
    }
    if (w.port.myMsgBox(text, vbOKCancel | vbExclamation | vbDefaultButton2, "") != vbOK) {
        return false;
    }
    t = std::max(t, 0);
    std::vector<std::int16_t>& idx = clip.indexes;
    for (std::size_t i = 0; i < idx.size(); ++i) {
        const int s = idx[i];
        const int n = clip.markerCounts[i];
        if (!moveSong(w, s, t)) {
            return false;
        }
        // Keep the indexes still to come true in the reordered table.
        for (std::size_t j = i + 1; j < idx.size(); ++j) {
            // Moving a song of 2 markers from 8 to 3 shifts indexes 3 to 7 up by 2; moving it from
            // 2 to 9 shifts indexes 2 to 8 down by 2.
            if (t < s && idx[j] >= t && idx[j] < s) {
                idx[j] = static_cast<std::int16_t>(idx[j] + n);
            } else if (t > s && idx[j] >= s && idx[j] < t) {
                idx[j] = static_cast<std::int16_t>(idx[j] - n);
            }
        }
        // The next song goes behind this one (also when this one stayed).
        if (t <= s) {
            // Forward, the markers from t on keep their indexes, so t already points past the
            // moved song. Backward, with s 8, n 2 and t 3, the song fills 3 and 4 and the next
            // goes before 5.
            t += n;
        }
        w.letEventsRun();
    }
    return true;
}

}  // namespace tavisto
