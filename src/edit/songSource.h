#pragma once
// One song's audio as the file pieces that hold it, in tape order, taken on
// the UI thread after the tape's cache was written out. Reading it needs
// neither the tape's tables nor its cache, so it may run on any thread and
// never disturbs a recording going on in the same tape. While any copy of the
// snapshot lives, the tape writes nothing into its pieces, even when their
// blocks are freed meanwhile (endless recording dropping the oldest songs).

#include "base/waveFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavisto {

class OutputFile;
class Tape;

struct FilePiece {
    double fileOffset = 0;
    double bytes = 0;
};

struct SongSource {
    std::string tapePath;
    WaveFormat format;
    std::vector<FilePiece> pieces;
    double bytes = 0;  // the sum of the pieces: end - start
    // Keeps the pieces from reuse; released on the UI thread with the last
    // copy, which must go before the tape.
    std::shared_ptr<const void> hold;
};

// The pieces of [start, end) of the tape, held; UI thread. Writes the tape's
// cache first so the file holds every byte. False when the cache could not be
// written (reported by the tape) or the stretch lies outside the tape.
bool snapshotSong(Tape& tape, double start, double end, SongSource& out);

// Sequential reads of a snapshotted song through a descriptor of its own.
class SongReader {
public:
    SongReader() = default;
    ~SongReader();
    SongReader(const SongReader&) = delete;
    SongReader& operator=(const SongReader&) = delete;

    // False with errno set when the tape file cannot be opened.
    bool open(const SongSource& song);
    // Up to n bytes into buffer: n unless the song ends first or the file
    // gives fewer (a short count then; errno tells why when it is set).
    std::size_t read(void* buffer, std::size_t n);
    // Appends up to n bytes to out as read does, copied by the kernel; the
    // count appended, short on a failure (errno set; inputFailed tells
    // whether reading rather than writing failed).
    std::size_t copyTo(OutputFile& out, std::size_t n, bool& inputFailed);
    double bytesLeft() const { return left_; }

private:
    // Moves up to n bytes piece by piece: move(file offset, count, done so
    // far) gives how many it moved, fewer on a failure.
    template <typename Move>
    std::size_t walk(std::size_t n, Move move);

    const SongSource* song_ = nullptr;
    int fd_ = -1;
    std::size_t piece_ = 0;
    double offsetInPiece_ = 0;
    double left_ = 0;
};

}  // namespace tavisto
