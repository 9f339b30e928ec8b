/*
 * Formats the marker table as text. getSongDescription covers one entry, and createSongList covers
 * every song delimiter in table order. Both read names and lengths through Markers.
 */
#include "tape/songListText.h"

#include "base/dateTime.h"
#include "base/lib.h"
#include "tape/tapeTime.h"


namespace tavisto {

std::string getSongDescription(const Markers& markers, int markerIndex)
{
    // The number the song list shows, which counts songs, not marks.
    const Tape& tape = markers.tape();
    const bool isSong = markerIndex >= 0 && markerIndex < tape.numMarkers && tape.markers[markerIndex].kind == MARKER_SONG;
    // A song shows songNo + 1. A mark or an index outside the table shows its marker index + 1.
    // Example: the third delimiter, at index 5, shows 3.
    const int number = isSong ? tape.markers[markerIndex].songNo + 1 : markerIndex + 1;
    return formatNo3(number) + "   " + markers.getComment(markerIndex);
}

std::string createSongList(const Markers& markers)
{
    const Tape& tape = markers.tape();
    std::string text;
    for (int i = 0; i < tape.numMarkers; ++i) {
        const Marker& m = tape.markers[i];
        if (m.kind != MARKER_SONG) {
            continue;
        }
        const std::string date = formatDateTime(tape.recordingDateAt(m.pos), true);
        // The length runs to the next delimiter or the tape's end and becomes time through the
        // format's bytes per second.
        text += formatSongNo(m.songNo) + "\t" + markers.getComment(i) + "\t" +
                formatTapeTime(markers.getSongLength(i), tape.format.nAvgBytesPerSec) + "\t" + date + "\r\n";
    }
    return text;
}

}  // namespace tavisto
