#pragma once
// The records a tape keeps in its header, in memory. Their stored layout is
// fixed by tapeHeader.cpp; every number keeps the type it has on disk.

#include "base/waveFormat.h"
#include "tape/blockList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

// One region of the data area. Bytes and offsets are doubles as stored.
struct TapeBlock {
    double fileOffset = 0;  // first byte of the region in the file
    double size = 0;        // bytes of the region
    double used = 0;        // audio bytes at its start
    double startDate = 0;   // date of the first audio byte, days since 1899-12-30
};

enum MarkerKind : std::int16_t { MARKER_SONG = 0, MARKER_MARK = 1 };

// A song delimiter or mark. The comment is kept as its 80 stored CP932 bytes,
// so an untouched table is written back exactly as it was read.
struct Marker {
    std::int16_t kind = MARKER_SONG;
    double pos = 0;
    std::array<char, 80> comment{};
    bool inPlayList = false;
    double playListStart = 0;  // derived fields, recomputed after reading
    std::int16_t prevSong = 0;
    std::int16_t nextSong = 0;
    std::int16_t songNo = 0;
    std::int16_t ownerSong = 0;

    // The comment as UTF-8, read up to the first NUL; control characters as blanks.
    std::string commentText() const;
    // Stores text in CP932, at most 80 bytes, a double-byte character never
    // split, control characters as blanks.
    void setCommentText(const std::string& utf8);
};

// {pos, block, offset}: a tape position and where it lies.
struct TapeLocation {
    double pos = 0;
    std::int16_t block = -1;
    double offset = 0;
};

// Everything the header of a tape holds.
struct TapeHeader {
    std::int16_t version = 15;  // as read; writing uses extendedFormat
    bool extendedFormat = false;
    std::string autoNameLabel = "無題";  // UTF-8 in memory, CP932 on disk
    WaveFormat format;
    double playPosition = 0;
    std::int16_t maxBlocks = 256;
    std::vector<TapeBlock> blocks;  // maxBlocks + 1 entries
    BlockList posList;
    BlockList timeList;
    BlockList freeList;
    std::int16_t maxMarkers = 256;
    std::int16_t numMarkers = 0;
    std::vector<Marker> markers;  // maxMarkers + 1 entries
    std::int32_t dataOffset = 40960;
};

}  // namespace tavisto
