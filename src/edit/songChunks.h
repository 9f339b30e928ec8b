#pragma once
// The copy loop of the encoding writers: a song read front to back in chunks
// of the transfer buffer's size, the progress shown and a cancel heard
// between chunks.

#include "edit/progressPort.h"
#include "edit/songSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavisto {

constexpr std::size_t kTransferBufferBytes = 524288;

enum class ChunkResult { DONE, CANCELLED, SHORT_READ, SINK_FAILED };

// Hands every chunk of the song to sink (false stops the copy). On
// SHORT_READ, got holds what the last read returned.
ChunkResult copySongInChunks(SongReader& reader, const SongSource& song, ProgressPort& progress,
                             const std::function<bool(const std::uint8_t*, std::size_t)>& sink, std::size_t& got);

}  // namespace tavisto
