#pragma once
// The buffers a device holds, oldest first, as both backends keep them: input
// is copied into them in order, output is taken from the oldest, and a buffer
// goes back done only as a whole. The owner guards it (libpulse's lock, or the
// simulated device's single thread).

#include "engine/audioBackend.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace tavisto {

class WaveBufferQueue {
public:
    // Queues h: not done, in queue, nothing recorded yet. end is the owner's
    // own mark for the buffer (the output frame count at its last byte).
    void add(WaveHeader& h, std::uint64_t end = 0);

    bool empty() const { return queue_.empty(); }
    WaveHeader& front() const { return *queue_.front().h; }
    std::uint64_t frontEnd() const { return queue_.front().end; }

    // Bytes of the oldest buffer recorded into or played so far.
    std::uint32_t used() const { return used_; }

    // Input: copies the bytes into the buffers in queue order; each full one
    // goes back done with its recorded count. Returns how many found a buffer.
    std::size_t fill(const std::uint8_t* bytes, std::size_t n);

    // Output: n more bytes of the oldest buffer have been played; it goes back
    // done once all of it has.
    void consume(std::uint32_t n);

    // The oldest buffer goes back done.
    void popDone();

    // Every buffer goes back done, a partly recorded one with its count.
    void returnAll();

    static void markDone(WaveHeader& h);

private:
    struct Entry {
        WaveHeader* h;
        std::uint64_t end;
    };
    std::deque<Entry> queue_;
    std::uint32_t used_ = 0;
};

}  // namespace tavisto
