#pragma once
// The copy loop of the export writers: a song read front to back in chunks
// of the transfer buffer's size, the progress shown and a cancel heard
// between chunks.

#include "edit/progressPort.h"
#include "edit/songExtents.h"

#include <cstdint>
#include <functional>

namespace tavisto {

constexpr std::int32_t kTransferBufferBytes = 524288;

enum class ChunkResult { DONE, CANCELLED, SHORT_READ, SINK_FAILED };

// Hands every chunk of the song to sink (false stops the copy). On
// SHORT_READ, got holds what the last read returned (-1: a read error).
ChunkResult copySongInChunks(SongReader& reader, const SongExtents& song, ProgressPort& progress,
                             const std::function<bool(const unsigned char*, std::int32_t)>& sink,
                             std::int32_t& got);

}  // namespace tavisto
