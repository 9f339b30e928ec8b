/*
 * Describes a stretch of the tape as file pieces and reads them back. snapshotSong flushes the
 * tape's cache, walks the block chain from the stretch's start and collects one piece per block,
 * then has the tape hold those extents until the last copy of the shared_ptr runs the release.
 * SongReader opens its own descriptor, and walk advances piece_, offsetInPiece_ and left_ through
 * the pieces; read and copyTo differ only in the callback that moves the bytes. open must come
 * before read or copyTo, and the SongSource must outlive the reader, which keeps only a pointer to
 * it.
 */
#include "edit/songSource.h"

#include "edit/outputFile.h"
#include "tape/tape.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tavisto {

bool snapshotSong(Tape& tape, double start, double end, SongSource& out)
{
    // out is reset so a false return leaves no pieces; tapePath and format are still filled.
    out = SongSource{};
    out.tapePath = tape.tapeFname;
    out.format = tape.format;
    // The negated comparisons also reject NaN positions.
    if (!(start >= 0) || !(end >= start) || end > tape.getTapeLength()) {
        return false;
    }
    if (!tape.flushAllCash()) {
        return false;
    }
    double rest = end - start;
    out.bytes = rest;
    // An empty stretch succeeds with no pieces and no hold.
    if (rest <= 0) {
        return true;
    }
    TapeLocation cursor = tape.tapePosToBlock(start);
    while (rest > 0 && cursor.block >= 0) {
        const TapeBlock& b = tape.blocks[cursor.block];
        // Example: a block with used 1000, cursor.offset 400 and rest 1500 gives k = 600, leaving
        // 900 for the next block, which is read from offset 0.
        const double k = std::min(rest, b.used - cursor.offset);
        if (k > 0) {
            out.pieces.push_back({b.fileOffset + cursor.offset, k});
            rest -= k;
        }
        if (cursor.block == tape.timeList.last) {
            break;
        }
        cursor.block = tape.timeList.nextOf(cursor.block);
        cursor.offset = 0;
    }
    // The stretch ran past the last block, so the snapshot fails.
    if (rest > 0) {
        return false;
    }
    std::vector<Tape::FileExtent> extents;
    for (const FilePiece& p : out.pieces) {
        extents.push_back({p.fileOffset, p.bytes});
    }
    const std::uint64_t id = tape.holdFileExtents(extents);
    // The shared_ptr holds no object; its deleter alone releases the hold and refers to tape, so
    // the tape must outlive every copy.
    out.hold = std::shared_ptr<const void>(nullptr, [&tape, id](const void*) { tape.releaseHold(id); });
    return true;
}

SongReader::~SongReader()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool SongReader::open(const SongSource& song)
{
    song_ = &song;
    piece_ = 0;
    offsetInPiece_ = 0;
    left_ = song.bytes;
    // A descriptor of its own, through the page cache: the tape's may be in
    // direct I/O, which wants aligned reads, and is the recorder's to use.
    fd_ = ::open(song.tapePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

template <typename Move>
std::size_t SongReader::walk(std::size_t n, Move move)
{
    std::size_t done = 0;
    // errno is cleared so that a short count with errno 0 means the file ended rather than failed.
    errno = 0;
    while (done < n && song_ && piece_ < song_->pieces.size()) {
        const FilePiece& p = song_->pieces[piece_];
        const double inPiece = p.bytes - offsetInPiece_;
        // Used-up and zero-length pieces are stepped over.
        if (inPiece <= 0) {
            ++piece_;
            offsetInPiece_ = 0;
            continue;
        }
        // Example: 1000 bytes left in the piece and n - done = 3000 gives k = 1000; the next turn
        // moves to the next piece.
        const std::size_t k = static_cast<std::size_t>(std::min(inPiece, static_cast<double>(n - done)));
        const std::size_t r = move(static_cast<unsigned long long>(p.fileOffset + offsetInPiece_), k, done);
        done += r;
        // A partial move still advances the position, so the next call resumes where this one
        // stopped.
        offsetInPiece_ += static_cast<double>(r);
        left_ -= static_cast<double>(r);
        if (r == 0) {
            break;  // a read or write error, or the file is shorter than the tables say
        }
    }
    return done;
}

std::size_t SongReader::read(void* buffer, std::size_t n)
{
    auto* out = static_cast<unsigned char*>(buffer);
    return walk(n, [this, out](unsigned long long at, std::size_t k, std::size_t done) -> std::size_t {
        ssize_t r;
        do {
            r = ::pread(fd_, out + done, k, static_cast<off_t>(at));
        } while (r < 0 && errno == EINTR);
        // An error or end of file returns 0, which stops walk.
        return r > 0 ? static_cast<std::size_t>(r) : 0;
    });
}

std::size_t SongReader::copyTo(OutputFile& out, std::size_t n, bool& inputFailed)
{
    inputFailed = false;
    return walk(n, [this, &out, &inputFailed](unsigned long long at, std::size_t k, std::size_t) -> std::size_t {
        // The count is taken from how much out grew, so a partial copy is still counted.
        const unsigned long long before = out.size();
        out.copyFrom(fd_, at, k, inputFailed);
        return static_cast<std::size_t>(out.size() - before);
    });
}

}  // namespace tavisto
