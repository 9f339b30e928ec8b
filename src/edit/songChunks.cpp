#include "edit/songChunks.h"

#include <algorithm>
#include <vector>

namespace tavisto {

ChunkResult copySongInChunks(SongReader& reader, const SongExtents& song, ProgressPort& progress,
                             const std::function<bool(const unsigned char*, std::int32_t)>& sink,
                             std::int32_t& got)
{
    std::vector<unsigned char> buffer(static_cast<std::size_t>(kTransferBufferBytes));
    double done = 0;
    got = 0;
    while (done < song.requested) {
        progress.setProgress(static_cast<int>(done * 100 / song.requested));
        if (progress.cancelled()) {
            return ChunkResult::CANCELLED;
        }
        const auto chunk = static_cast<std::int32_t>(std::min<double>(kTransferBufferBytes, song.requested - done));
        got = reader.read(buffer.data(), chunk);
        if (got != chunk) {
            return ChunkResult::SHORT_READ;
        }
        if (!sink(buffer.data(), chunk)) {
            return ChunkResult::SINK_FAILED;
        }
        done += chunk;
    }
    progress.setProgress(100);
    return ChunkResult::DONE;
}

}  // namespace tavisto
