#include "edit/songTransfer.h"

#include "edit/songClipboard.h"
#include "edit/songDelete.h"
#include "edit/songMove.h"
#include "tape/songListText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavisto {

namespace {

std::string transferQuestion(EditDeck& w, const SongClipboard& clip, int t, const std::string& verb)
{
    Tape& tape = w.tape;
    w.markers.linkMarkers();
    std::string text = clip.description + " を\r\n" + tape.tapeFname + " ";
    if (t > 0 && t < tape.numMarkers) {
        const Marker& m = tape.markers[t];
        const int prev = m.kind == MARKER_SONG ? m.prevSong : m.ownerSong;
        if (prev >= 0) {
            text += getSongDescription(w.markers, prev) + "と\r\n";
        }
        text += getSongDescription(w.markers, t) + " の間に";
    } else if (tape.numMarkers == 0) {
        text += "に";
    } else if (t >= tape.numMarkers) {
        text += getSongDescription(w.markers, w.markers.lastSongDelimiter) + "の後に";
    } else {
        int first = 0;
        while (first < tape.numMarkers && tape.markers[first].kind != MARKER_SONG) {
            ++first;
        }
        text += getSongDescription(w.markers, std::min(first, tape.numMarkers - 1)) + "の前に";
    }
    return text + verb + "します。";
}

bool sameFormat(const WaveFormat& a, const WaveFormat& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.nAvgBytesPerSec == b.nAvgBytesPerSec && a.nBlockAlign == b.nBlockAlign &&
           a.wBitsPerSample == b.wBitsPerSample && (a.wFormatTag == 1 || a.wSamplesPerBlock == b.wSamplesPerBlock);
}

// One song of v arrives at the end of w and moves before marker t. False
// when it did not (w's undo bracket then rolls back).
bool transferOneSong(EditDeck& w, EditDeck& v, int i, int number, int count, int t, const std::string& verb,
                     ProgressPort& progress)
{
    Tape& tape = w.tape;
    SongReadStart song = moveSongToAnotherTapeStart(v, i);
    tape.appendStartDate = song.startDate;
    if (!tape.beginAppend(TRANSFER_BUFFER_BYTES, APPEND_TRANSFER)) {
        return false;
    }
    const double h = tape.getTapeLength();
    const int k = w.markers.insertMarker(MARKER_SONG, h, false, false, false);
    if (k < 0) {
        tape.finishRecordBlock();
        return false;
    }
    w.markers.setComment(k, song.name);

    const std::string caption = song.name + "を" + verb + "しています";
    const std::string spokenItem = count > 1 ? std::to_string(count) + "分の" + std::to_string(number) : "";
    progress.setItem(number, count);
    progress.setCaption(caption);
    const bool arrived =
        inUndoBracket(w, [&] { return moveSongFromAnotherTapeBody(w, v, song, progress, spokenItem, caption); });
    tape.finishRecordBlock();
    if (!arrived) {
        return false;
    }
    // The marks come along at the same distance from the song's start.
    const double songStart = v.tape.markers[i].pos;
    for (int m = i + 1; m < v.tape.numMarkers && v.tape.markers[m].kind == MARKER_MARK; ++m) {
        const int j = w.markers.insertMarker(MARKER_MARK, v.tape.markers[m].pos - songStart + h, false, false, false);
        if (j < 0) {
            return false;
        }
        w.markers.setComment(j, v.markers.getComment(m));
    }
    // The list and the caption were drawn when the song came in empty and
    // unnamed; a song that stays at the end is not moved, which would have
    // drawn them again.
    w.markers.refreshAfterChange();
    return moveSong(w, k, t);
}

}  // namespace

bool checkSongsCanLeave(EditDeck& v, const std::string& destFname, const SongClipboard& clip)
{
    if (v.tape.tapeFname == destFname) {
        v.port.myMsgBox("バグ：同じテープファイルを複数のウインドウで開いています。。", vbOKOnly, "");
        return false;
    }
    if (v.deck.isRecording()) {
        v.markers.linkMarkers();
        for (const int i : clip.indexes) {
            if (i == v.markers.lastSongDelimiter) {
                v.port.myMsgBox("録音中の曲は移動、コピー出来ません。", vbOKOnly, "");
                return false;
            }
        }
    }
    return true;
}

SongReadStart moveSongToAnotherTapeStart(EditDeck& v, int i)
{
    SongReadStart s;
    const double start = v.tape.markers[i].pos;
    s.cursor = v.tape.tapePosToBlock(start);
    s.startDate = v.tape.recordingDateAt(start);
    s.length = v.markers.getSongLength(i);
    s.name = v.markers.getComment(i);
    return s;
}

std::int32_t readFromFileForMoveSongToAnotherTape(EditDeck& v, TapeLocation& cursor, void* buffer, std::int32_t n)
{
    return v.tape.readFromFile(cursor, buffer, n);
}

bool moveSongFromAnotherTapeBody(EditDeck& w, EditDeck& v, SongReadStart& song, ProgressPort& progress,
                                 const std::string& spokenItem, const std::string& caption)
{
    if (w.speech) {
        w.speech->stopSpeaking();
    }
    progress.announceItem(spokenItem + " " + caption);
    std::vector<unsigned char> buffer(TRANSFER_BUFFER_BYTES);
    double remaining = song.length;
    while (remaining > 0) {
        if (progress.cancelled()) {
            return false;
        }
        const auto n = static_cast<std::int32_t>(std::min<double>(remaining, TRANSFER_BUFFER_BYTES));
        if (readFromFileForMoveSongToAnotherTape(v, song.cursor, buffer.data(), n) != n) {
            // A song cut short would lose its tail once the source copy is
            // deleted: the whole transfer fails instead.
            w.port.myMsgBox("バグ：テープファイルの読み出しに失敗しました", vbOKOnly, "");
            return false;
        }
        if (!w.tape.appendBytes(buffer.data(), n)) {
            return false;
        }
        remaining -= n;
        progress.setProgress(static_cast<int>(std::floor(w.tape.appendedBytes / song.length * 100)));
    }
    return !progress.cancelled();
}

bool transferSongsBetweenTapes(EditDeck& w, EditDeck& v, SongClipboard& clip, int t, bool copy,
                               ProgressPort& progress)
{
    Tape& tape = w.tape;
    if (w.deck.isRecording()) {
        w.port.myMsgBox("録音中のテープファイルへは曲の移動、コピーは出来ません", vbOKOnly, "");
        return false;
    }
    if (w.refuseReadOnly() || clip.count() == 0) {
        return false;
    }
    if (tape.getTapeLength() <= 0) {
        if (!sameFormat(tape.format, v.tape.format)) {
            tape.format = v.tape.format;
            tape.headerIsModified = true;
            w.deck.formatChanged();
        }
    } else if (!sameFormat(tape.format, v.tape.format)) {
        w.port.myMsgBox("録音フォーマットが違うテープファイルからの移動、コピーは出来ません", vbOKOnly, "");
        return false;
    }
    if (!checkSongsCanLeave(v, tape.tapeFname, clip)) {
        return false;
    }
    const std::string verb = copy ? "コピー" : "移動";
    t = std::clamp(t, 0, static_cast<int>(tape.numMarkers));
    if (w.port.myMsgBox(transferQuestion(w, clip, t, verb), vbOKCancel | vbExclamation | vbDefaultButton2, "") !=
        vbOK) {
        return false;
    }
    v.markers.linkMarkers();
    for (int n = 0; n < clip.count(); ++n) {
        if (!transferOneSong(w, v, clip.indexes[n], n + 1, clip.count(), t, verb, progress)) {
            return false;
        }
        t += clip.markerCounts[n];
    }
    // The source lets go only once every song arrived: a failure before this
    // point leaves it untouched even where its undo is off (recording). The
    // destination's header naming the songs is on the disk first, so a crash
    // from here on leaves them on both tapes, never on neither.
    if (!copy && !v.tape.tapeFileReadOnly) {
        if (tape.fileOpened && !tape.writeBackHeader()) {
            return false;
        }
        if (!letSongsGo(v, std::vector<int>(clip.indexes.begin(), clip.indexes.end()))) {
            return false;
        }
    }
    w.speak(verb + "が終了しました");
    return true;
}

}  // namespace tavisto
