#pragma once
// The play list of a tape as playback and the displays need it: where each
// song starts in play-list time, how many songs are checked, the first and
// last of them and their total length.

#include "tape/markers.h"

#include <cstdint>

namespace tavisto {

struct PlayListInfo {
    std::int16_t count = 0;
    std::int16_t firstSong = -1;  // marker index, -1 when the play list is empty
    std::int16_t lastSong = -1;
    double total = 0;  // bytes
};

// Sets playListStart of every song delimiter and sums the checked songs.
PlayListInfo computePlayListInfo(Markers& markers);

}  // namespace tavisto
