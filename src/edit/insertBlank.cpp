/*
 * Inserts silence at the start or the end of a song. The silence is appended at the tape's end and
 * moved to the insertion point, then every marker behind that point shifts by its length.
 * insertBlank runs this over the selected songs.
 */
#include "edit/insertBlank.h"

#include "edit/fadeInOut.h"
#include "edit/songMove.h"
#include "native/kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavisto {

namespace {

constexpr double SECONDS_PER_DAY = 86400;

// The recording time at f; on a block boundary, the end of the audio of the
// block before it (the blank continues what precedes it).
double dateBefore(const Tape& tape, double f)
{
    const TapeLocation L = tape.tapePosToBlock(f);
    // A non-positive offset puts f on a block start, where the block before it in time order gives
    // the date its audio ends at.
    if (L.block >= 0 && L.offset <= 0) {
        const int prev = tape.timeList.prevOf(L.block);
        if (prev >= 0 && tape.format.nAvgBytesPerSec > 0) {
            const TapeBlock& p = tape.blocks[prev];
            // Dates count in days: a previous block of 1764000 used bytes at 176400 bytes per
            // second ends 10 s, or 10/86400 of a day, after its start.
            return p.startDate + std::nearbyint(p.used / tape.format.nAvgBytesPerSec) / SECONDS_PER_DAY;
        }
    }
    return tape.recordingDateAt(f);
}

}  // namespace

bool insertBlankToSong(EditDeck& w, int i, bool atEnd, double seconds)
{
    Tape& tape = w.tape;
    if (i < 0 || i >= tape.numMarkers || tape.markers[i].kind != MARKER_SONG || w.refuseFragmented(4)) {
        return false;
    }
    w.markers.linkMarkers();
    const double h = editLengthBytes(tape.format, seconds);
    double f = 0;
    int firstMoved = 0;
    if (atEnd) {
        const int next = tape.markers[i].nextSong;
        f = w.markers.getNextSongPos(i);
        // At the end, markers from the next song delimiter on move; with no next song, none move.
        firstMoved = next >= 0 ? next : tape.numMarkers;
        tape.appendStartDate = dateBefore(tape, f);
    } else {
        f = tape.markers[i].pos;
        // At the start, marker i itself stays at f, so the blank falls inside song i, and its date
        // is set back by its length so it runs up to the song's recording time.
        firstMoved = i + 1;
        tape.appendStartDate = tape.recordingDateAt(f) - seconds / SECONDS_PER_DAY;
    }
    if (!tape.beginAppend(TRANSFER_BUFFER_BYTES, APPEND_BLANK)) {
        return false;
    }
    std::vector<unsigned char> silence(TRANSFER_BUFFER_BYTES);
    if (tape.format.wBitsPerSample == 16) {
        blankSint16(reinterpret_cast<std::int16_t*>(silence.data()), TRANSFER_BUFFER_BYTES / 2);
    } else {
        blankUint8(silence.data(), TRANSFER_BUFFER_BYTES);
    }
    for (double done = 0; done < h;) {
        const auto n = static_cast<std::int32_t>(std::min<double>(h - done, TRANSFER_BUFFER_BYTES));
        if (!tape.appendBytes(silence.data(), n)) {
            tape.finishRecordBlock();
            return false;
        }
        done += n;
    }
    tape.finishRecordBlock();
    const double m = tape.getTapeLength();
    if (!moveRegion(w, m - h, m, f)) {
        return false;
    }
    // A 2 s blank at 176400 bytes per second moves each of these markers by 352800 bytes.
    for (int k = firstMoved; k < tape.numMarkers; ++k) {
        tape.markers[k].pos += h;
    }
    tape.headerIsModified = true;
    w.undo.notifyEdit({EDIT_INSERTED, f, h, 0}, true);
    return true;
}

bool insertBlank(EditDeck& w, const std::vector<int>& selected, bool atEnd, double seconds)
{
    // A blank moves positions only, so the indexes still to come stay true.
    return editSelectedSongSamples(w, selected, "ADPCMで録音したテープファイルではブランク挿入はサポートされていません。",
                                   [&](int i) { return insertBlankToSong(w, i, atEnd, seconds); });
}

}  // namespace tavisto
