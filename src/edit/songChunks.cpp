#include "edit/songChunks.h"

#include <algorithm>
#include <vector>

namespace tavisto {

ChunkResult copySongInChunks(SongReader& reader, const SongSource& song, ProgressPort& progress,
                             const std::function<bool(const std::uint8_t*, std::size_t)>& sink, std::size_t& got)
{
    std::vector<std::uint8_t> buffer(kTransferBufferBytes);
    double done = 0;
    got = 0;
    while (done < song.bytes) {
        progress.setProgress(static_cast<int>(done * 100 / song.bytes));
        if (progress.cancelled()) {
            return ChunkResult::CANCELLED;
        }
        const auto chunk = static_cast<std::size_t>(std::min<double>(kTransferBufferBytes, song.bytes - done));
        got = reader.read(buffer.data(), chunk);
        if (got != chunk) {
            return ChunkResult::SHORT_READ;
        }
        if (!sink(buffer.data(), chunk)) {
            return ChunkResult::SINK_FAILED;
        }
        done += static_cast<double>(chunk);
    }
    progress.setProgress(100);
    return ChunkResult::DONE;
}

}  // namespace tavisto
