/*
 * Walks a tape's markers once, stamping each song delimiter with the play-list length reached so
 * far and summing only the songs checked into the play list.
 */
#include "engine/playListInfo.h"

namespace tavisto {

PlayListInfo computePlayListInfo(Markers& markers)
{
    Tape& tape = markers.tape();
    PlayListInfo info;
    for (int i = 0; i < tape.numMarkers; ++i) {
        Marker& m = tape.markers[static_cast<std::size_t>(i)];
        if (m.kind != MARKER_SONG) {
            continue;
        }
        // Unchecked songs get a start too: the play-list time reached before them.
        m.playListStart = info.total;
        if (m.inPlayList) {
            if (info.count == 0) {
                info.firstSong = static_cast<std::int16_t>(i);
            }
            info.lastSong = static_cast<std::int16_t>(i);
            ++info.count;
            info.total += markers.getSongLength(i);
        }
    }
    return info;
}

}  // namespace tavisto
