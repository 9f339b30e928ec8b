/*
 * Removes songs by splitting the tape's blocks at a song's bounds and dropping the blocks between
 * from the time order. The song delimiter then goes with its marks, and every later marker, and a
 * running recording, moves back by the length. deleteSong works inside its own undo bracket, and
 * the multi-song commands call it from the highest index down so the lower indexes stay valid.
 * deleteAllSongs instead deletes the file, makes a new one and clears undo.
 */
#include "edit/songDelete.h"

#include "base/lib.h"
#include "tape/songListText.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavisto {

namespace {

// A recording whose block sits at the file's end, full, while room opened
// elsewhere moves on to that room, so the deletion's space is used.
void moveRecordingIntoFreedRoom(Tape& tape)
{
    // Moves only when the recording block is last by file position and full, and the head of the
    // free list holds at least one buffer.
    const int r = tape.recordingBlock;
    if (r < 0 || r != tape.posList.last || tape.blocks[r].used != tape.blocks[r].size || tape.freeList.first < 0 ||
        tape.getAvailableBytes(tape.freeList.first) < tape.bufferBytes()) {
        return;
    }
    tape.recordingBlock = -1;
    tape.addToFreeList(r);
    const std::int16_t next = tape.getNextWritingBlockSub(tape.bufferBytes());
    if (next >= 0) {
        tape.recordingBlock = next;
        return;
    }
    // No entry for the split: the recording stays where it was.
    tape.removeFromFreeList(r);
    tape.recordingBlock = static_cast<std::int16_t>(r);
}

}  // namespace

bool deleteTapeRegion(EditDeck& w, double d, double e)
{
    Tape& tape = w.tape;
    std::int16_t before = -1, first = -1, last = -1, after = -1;
    // Splitting at d yields first, the region's first block, and splitting at e yields after, the
    // first block past it.
    if (!tape.splitTape(d, before, first) || !tape.splitTape(e, last, after)) {
        return false;
    }
    // next is read before deleteBlock removes b; a negative link ends the walk at the tape's end.
    for (int b = first; b >= 0 && b != after;) {
        const int next = tape.timeList.nextOf(b);
        tape.deleteBlock(b);
        b = next;
    }
    return true;
}

bool deleteSong(EditDeck& w, int i, bool confirm, bool firstOfSeveral)
{
    return inUndoBracket(w, [&] {
        Tape& tape = w.tape;
        if (i < 0 || i >= tape.numMarkers || tape.markers[i].kind != MARKER_SONG) {
            return false;
        }
        if (w.refuseReadOnly() || w.refuseFragmented(2)) {
            return false;
        }
        w.markers.linkMarkers();
        const double d = tape.markers[i].pos;
        const int next = tape.markers[i].nextSong;
        double e = 0;
        // Without a next song the song runs to the tape's end, which a recording is still writing,
        // so the deletion is refused then.
        if (next < 0) {
            if (w.deck.isRecording()) {
                w.port.myMsgBox("録音中の曲は削除出来ません。", vbOKOnly, "");
                return false;
            }
            e = tape.getTapeLength();
        } else {
            e = tape.markers[next].pos;
        }
        if (confirm) {
            std::string text = "以下の曲を削除していいですか？\r\n\r\n曲番: " + formatNo3(tape.markers[i].songNo + 1) +
                               "   " + w.markers.getComment(i);
            if (firstOfSeveral) {
                text += " その他";
            }
            if (w.port.myMsgBox(text, vbOKCancel | vbExclamation | vbDefaultButton2, "") != vbOK) {
                return false;
            }
        }
        const double length = e - d;
        // A zero-length song has no audio: only its delimiter goes, with no edit notice, and its
        // marks stay.
        if (length <= 0) {
            w.markers.removeMarker(i);
            w.markers.refreshAfterChange();
            return true;
        }
        if (!deleteTapeRegion(w, d, e)) {
            return false;
        }
        w.undo.notifyEdit({EDIT_REMOVED, d, length, 0}, true);
        w.markers.removeMarker(i);
        // After each removal index i holds what followed, so marks are removed until the next song
        // delimiter.
        while (i < tape.numMarkers && tape.markers[i].kind == MARKER_MARK) {
            w.markers.removeMarker(i);
        }
        // Every later marker moves back by length: with d 1000 and e 5000, a marker at 7000 goes
        // to 3000.
        for (int k = i; k < tape.numMarkers; ++k) {
            tape.markers[k].pos -= length;
        }
        if (w.deck.isRecording()) {
            w.deck.shiftRecordingPosition(-length);
            moveRecordingIntoFreedRoom(tape);
        }
        w.markers.refreshAfterChange();
        return true;
    });
}

bool letSongsGo(EditDeck& w, const std::vector<int>& indexes)
{
    // From the last index down: a deletion shifts only markers above the song, never the lower
    // indexes still to come.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (!deleteSong(w, *it, false, false)) {
            return false;
        }
    }
    return true;
}

bool deleteSongIndexes(EditDeck& w, const std::vector<int>& indexes)
{
    if (indexes.empty()) {
        return false;
    }
    if (indexes.size() == 1) {
        return deleteSong(w, indexes[0], true, false);
    }
    // From the back, so the lower indexes stay valid; one question names the
    // last song and " その他".
    if (!deleteSong(w, indexes.back(), true, true)) {
        return false;
    }
    for (auto it = indexes.rbegin() + 1; it != indexes.rend(); ++it) {
        w.letEventsRun();
        if (!deleteSong(w, *it, false, false)) {
            return false;
        }
    }
    return true;
}

bool deleteSelectedSongs(EditDeck& w, const std::vector<int>& selected)
{
    if (w.refuseReadOnly() || selected.empty()) {
        return false;
    }
    return inUndoBracket(w, [&] { return deleteSongIndexes(w, selected); });
}

bool deleteSongsByPlayList(EditDeck& w, bool inPlayList)
{
    return inUndoBracket(w, [&] {
        if (w.refuseReadOnly()) {
            return false;
        }
        const char* question = inPlayList ? "プレイリスト中の曲を全て削除していいですか？"
                                          : "プレイリスト中の曲以外を全て削除していいですか？";
        if (w.port.myMsgBox(question, vbOKCancel | vbCritical | vbDefaultButton2, "") != vbOK) {
            return false;
        }
        // The bound is checked again on each step because every deletion shrinks the table.
        for (int i = w.tape.numMarkers - 1; i >= 0; --i) {
            if (i >= w.tape.numMarkers || w.tape.markers[i].kind != MARKER_SONG ||
                w.tape.markers[i].inPlayList != inPlayList) {
                continue;
            }
            w.letEventsRun();
            if (!deleteSong(w, i, false, false)) {
                return false;
            }
        }
        return true;
    });
}

bool deleteAllSongs(EditDeck& w)
{
    Tape& tape = w.tape;
    if (!tape.fileOpened || w.refuseReadOnly()) {
        return false;
    }
    if (w.port.myMsgBox("注意！\r\n\r\nこの操作は元に戻せません。本当に全ての曲を削除していいですか？",
                        vbOKCancel | vbCritical | vbDefaultButton2, "") != vbOK) {
        return false;
    }
    if (w.deck.isRecording()) {
        w.deck.abortRecording();
    }
    const std::string path = tape.tapeFname;
    tape.closeTapeFile();  // stops playback and everything else first
    // A failed unlink is reported, yet a new file is still made under the same path.
    if (::unlink(path.c_str()) != 0) {
        w.port.myMsgBox("DeleteFileでエラー。GetLastError()=" + std::to_string(errno), vbOKOnly, "");
    }
    const bool made = tape.newTapeFile(path);
    w.undo.clearUndo();
    w.markers.selection().setCurrent(-1);
    w.markers.refreshAfterChange();
    return made;
}

bool dropOldestForEndless(EditDeck& w)
{
    Tape& tape = w.tape;
    // a is one minute of audio in bytes, aligned by roundToNBlockAlign, and it shrinks by each
    // whole song deleted.
    double a = tape.roundToNBlockAlign(tape.format.nAvgBytesPerSec * 60.0);
    while (tape.numMarkers > 0) {
        if (tape.markers[0].kind != MARKER_SONG) {
            w.port.systemMsgBox("バグ：エンドレス録音で曲を消そうとしたが最初のmarkerが曲ではない", vbOKOnly, "");
            return false;
        }
        w.markers.linkMarkers();
        const double b = w.markers.getSongLength(0);
        // A song longer than what is still needed is split at its start plus a, and only its front
        // is deleted: with a 600 and songs of 400 and 500, the first goes whole, a becomes 200,
        // and the second is split at 200.
        if (a < b) {
            const int k = w.markers.insertMarker(MARKER_SONG, tape.markers[0].pos + a, false, true, false);
            if (k < 0) {
                return false;
            }
            return deleteSong(w, 0, false, false);
        }
        if (!deleteSong(w, 0, false, false)) {
            return false;
        }
        if (a == b) {
            return true;
        }
        a -= b;
    }
    w.port.systemMsgBox("バグ：エンドレス録音で曲を消そうとしたがnumMarkers <= 0", vbOKOnly, "");
    return false;
}

}  // namespace tavisto
