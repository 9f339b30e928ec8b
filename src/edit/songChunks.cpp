/*
 * Streams one song snapshot into a caller's sink chunk by chunk. Before each chunk the percentage
 * is set and a cancel is polled, and the first cancel, short read or refusing sink ends the loop
 * with its ChunkResult.
 */
#include "edit/songChunks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace tavisto {

ChunkResult feedSong(const SongSource& song, ProgressPort& progress, MessagePort& port, const char* writer,
                     const std::function<bool(const std::uint8_t*, std::size_t)>& sink)
{
    SongReader reader;
    if (!reader.open(song)) {
        port.myMsgBox("ファイル" + song.tapePath + "が開けません " + std::strerror(errno), vbOKOnly, "");
        return ChunkResult::READ_FAILED;
    }
    std::vector<std::uint8_t> buffer(kTransferBufferBytes);
    double done = 0;
    // An empty song skips the loop, so there is no division by zero, and ends at 100 and DONE.
    while (done < song.bytes) {
        progress.setProgress(static_cast<int>(done * 100 / song.bytes));
        if (progress.cancelled()) {
            port.myMsgBox("中断されました", vbOKOnly, "");
            return ChunkResult::CANCELLED;
        }
        // The last chunk is only what is left: a 600000-byte song reads 524288, then 75712.
        const auto chunk = static_cast<std::size_t>(std::min<double>(kTransferBufferBytes, song.bytes - done));
        const std::size_t got = reader.read(buffer.data(), chunk);
        if (got != chunk) {
            port.myMsgBox(std::string(writer) + ": readFromFile Error.retCount = " + std::to_string(got), vbOKOnly,
                          "");
            return ChunkResult::READ_FAILED;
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
