#pragma once
// The copy loop of the encoding writers: a song read front to back in chunks
// of the transfer buffer's size, the progress shown and a cancel heard
// between chunks.

#include "base/messagePort.h"
#include "edit/progressPort.h"
#include "edit/songSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavisto {

constexpr std::size_t kTransferBufferBytes = 524288;

enum class ChunkResult { DONE, CANCELLED, READ_FAILED, SINK_FAILED };

// Opens the song and hands it to sink chunk by chunk (false from sink stops
// it). A cancel ("中断されました") and a tape that cannot be opened or read
// ("WRITER: readFromFile Error.retCount = N") are reported here; a failing
// sink reports its own.
ChunkResult feedSong(const SongSource& song, ProgressPort& progress, MessagePort& port, const char* writer,
                     const std::function<bool(const std::uint8_t*, std::size_t)>& sink);

}  // namespace tavisto
