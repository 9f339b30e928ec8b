/*
 * Fades a song's start or end by reading the stretch, scaling it and appending the result at the
 * tape's end, then deleting the original stretch and moving the copy into its place. fadeInOut
 * runs fadeSong over the selected songs, and editLengthBytes turns seconds into whole frames, here
 * and for blank insertion.
 */
#include "edit/fadeInOut.h"

#include "edit/songDelete.h"
#include "edit/songMove.h"
#include "native/kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavisto {

double editLengthBytes(const WaveFormat& format, double seconds)
{
    const double align = std::max<double>(1, format.nBlockAlign);
    // At 44100 Hz 16-bit stereo (176400 bytes per second, 4-byte frames), 3 s gives 132300 frames,
    // or 529200 bytes. 0 s still gives one frame of 4 bytes, and a zero block align counts as 1.
    const double frames = std::max(1.0, std::nearbyint(seconds * format.nAvgBytesPerSec / align));
    return frames * align;
}

bool fadeSong(EditDeck& w, int i, bool fadeOut, int seconds)
{
    Tape& tape = w.tape;
    if (i < 0 || i >= tape.numMarkers || tape.markers[i].kind != MARKER_SONG || w.refuseFragmented(6)) {
        return false;
    }
    w.markers.linkMarkers();
    const double g = editLengthBytes(tape.format, seconds);
    if (w.markers.getSongLength(i) <= g) {
        w.port.myMsgBox("曲が短すぎます。", vbOKOnly, "");
        return false;
    }
    // h is where the faded stretch starts: g bytes before the next song for a fade-out, the song's
    // own start for a fade-in.
    const double h = fadeOut ? w.markers.getNextSongPos(i) - g : tape.markers[i].pos;
    const double l = h + g;

    // The appended copy carries the recording date of the stretch it replaces.
    tape.appendStartDate = tape.recordingDateAt(h);
    if (!tape.beginAppend(TRANSFER_BUFFER_BYTES, APPEND_FADE)) {
        return false;
    }
    TapeLocation cursor = tape.tapePosToBlock(h);
    if (!tape.flushAllCash()) {
        tape.finishRecordBlock();
        return false;
    }
    // The gain runs linearly in decibels over the stretch, -60 dB at the
    // silent end; each chunk ramps between the gains at its two ends.
    const double a = fadeOut ? 0 : -60;
    const double b = fadeOut ? -60 : 0;
    std::vector<unsigned char> buffer(TRANSFER_BUFFER_BYTES);
    for (double done = 0; done < g;) {
        const auto n = static_cast<std::int32_t>(std::min<double>(g - done, TRANSFER_BUFFER_BYTES));
        if (tape.readFromFile(cursor, buffer.data(), n) != n) {
            tape.finishRecordBlock();
            return false;
        }
        // Halfway through, the gain is -30 dB, a factor of 10^(-1.5), about 0.032.
        const double startGain = std::pow(10.0, (a + (b - a) * done / g) / 20);
        const double endGain = std::pow(10.0, (a + (b - a) * (done + n) / g) / 20);
        if (tape.format.wBitsPerSample == 16) {
            fadeInOutSint16(reinterpret_cast<std::int16_t*>(buffer.data()), n / 2, startGain, endGain);
        } else {
            fadeInOutUint8(buffer.data(), n, startGain, endGain);
        }
        if (!tape.appendBytes(buffer.data(), n)) {
            tape.finishRecordBlock();
            return false;
        }
        done += n;
    }
    tape.finishRecordBlock();
    // Removing the original shortens the tape by g, so the copy now fills the last g bytes, from p
    // to v.
    if (!deleteTapeRegion(w, h, l)) {
        return false;
    }
    const double v = tape.getTapeLength();
    const double p = v - g;
    if (p == h) {
        return true;  // the stretch ended the tape: the copy already sits there
    }
    if (p < h) {
        w.port.myMsgBox("バグ：fadeInOut dstInBytesの方が大きい", vbOKOnly, "");
        return false;
    }
    if (!moveRegion(w, p, v, h)) {
        return false;
    }
    w.undo.notifyEdit({EDIT_REPLACED, p, g, 0}, true);
    return true;
}

bool fadeInOut(EditDeck& w, const std::vector<int>& selected, bool fadeOut, int seconds)
{
    // A fade replaces a stretch in place: no position moves.
    return editSelectedSongSamples(w, selected, "ADPCMで録音したテープファイルではフェードイン・アウトはサポートされていません。",
                                   [&](int i) { return fadeSong(w, i, fadeOut, seconds); });
}

}  // namespace tavisto
