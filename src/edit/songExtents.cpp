/*
 * Turns a tape region into a list of file runs and reads them back through a descriptor of its
 * own. snapshotSong flushes the cache, then follows the time list from start, taking from each
 * block its used bytes past the cursor until the length is covered or the list ends. SongReader
 * tracks the current run and the offset in it, so each read continues where the last one stopped.
 */
#include "edit/songExtents.h"

#include "tape/tape.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tavisto {

bool snapshotSong(Tape& tape, double start, double end, SongExtents& out)
{
    out = SongExtents{};
    out.tapePath = tape.tapeFname;
    out.format = tape.format;
    out.requested = std::max(0.0, end - start);
    if (!tape.flushAllCash()) {
        return false;
    }
    if (end <= start) {
        return true;
    }
    TapeLocation cursor = tape.tapePosToBlock(start);
    double rest = end - start;
    while (rest > 0 && cursor.block >= 0) {
        const TapeBlock& b = tape.blocks[cursor.block];
        // Only used bytes count: a block with 1000 used and offset 300 gives at most 700.
        const double n = std::min(rest, b.used - cursor.offset);
        if (n > 0) {
            out.extents.push_back({b.fileOffset + cursor.offset, n});
            out.bytes += n;
            rest -= n;
        }
        if (rest <= 0 || cursor.block == tape.timeList.last) {
            break;
        }
        cursor.block = tape.timeList.nextOf(cursor.block);
        cursor.offset = 0;
    }
    return true;
}

SongReader::~SongReader()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool SongReader::open()
{
    fd_ = ::open(song_.tapePath.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

std::int32_t SongReader::read(void* buffer, std::int32_t n)
{
    auto* out = static_cast<unsigned char*>(buffer);
    std::int32_t got = 0;
    while (got < n && extent_ < song_.extents.size()) {
        const FileExtent& e = song_.extents[extent_];
        const double left = e.length - offsetInExtent_;
        // A pread never crosses a run: with 200 left in a run and 500 wanted, 200 come from it and
        // 300 from the next.
        const auto want = static_cast<std::size_t>(std::min<double>(left, n - got));
        const ssize_t r = ::pread(fd_, out + got, want, static_cast<off_t>(e.fileOffset + offsetInExtent_));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (r == 0) {
            break;  // the file is shorter than its table says
        }
        got += static_cast<std::int32_t>(r);
        offsetInExtent_ += static_cast<double>(r);
        if (offsetInExtent_ >= e.length) {
            ++extent_;
            offsetInExtent_ = 0;
        }
    }
    done_ += got;
    return got;
}

}  // namespace tavisto
