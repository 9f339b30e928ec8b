#pragma once
// A song as runs of the tape file, taken on the UI thread, so a writer can
// read it on any thread without touching the tape's tables, cursor or cache.

#include "base/waveFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

class Tape;

struct FileExtent {
    double fileOffset = 0;
    double length = 0;
};

struct SongExtents {
    std::string tapePath;
    WaveFormat format;
    double requested = 0;             // end − start as asked
    double bytes = 0;                 // what the tape holds of it: the sum of the runs
    std::vector<FileExtent> extents;  // in tape order
};

// Writes the cache out (so the file holds every byte) and lists the runs of
// [start, end) in tape order; a tape shorter than end gives fewer bytes than
// requested. False when the cache could not be written (reported).
bool snapshotSong(Tape& tape, double start, double end, SongExtents& out);

// Reads a snapshot front to back through a descriptor of its own.
class SongReader {
public:
    explicit SongReader(const SongExtents& song) : song_(song) {}
    ~SongReader();
    SongReader(const SongReader&) = delete;
    SongReader& operator=(const SongReader&) = delete;

    // False with errno set when the tape file cannot be opened.
    bool open();
    // Up to n bytes of the song; fewer only at its end; -1 with errno set
    // on a failing read.
    std::int32_t read(void* buffer, std::int32_t n);
    double done() const { return done_; }

private:
    const SongExtents& song_;
    int fd_ = -1;
    std::size_t extent_ = 0;
    double offsetInExtent_ = 0;
    double done_ = 0;
};

}  // namespace tavisto
