/*
 * Keeps the headers a device holds in a deque, with used_ counting the bytes already taken from
 * the oldest one. fill copies input across successive headers and consume counts played bytes;
 * both hand the oldest back through popDone, which marks it done and sets used_ to zero. returnAll
 * hands back every header still queued, the oldest with its partial count.
 */
#include "engine/waveBufferQueue.h"

#include <algorithm>
#include <cstring>

namespace tavisto {

void WaveBufferQueue::markDone(WaveHeader& h)
{
    // Release: the bytes and the recorded count are visible before the flag.
    h.flags.store((h.flags.load(std::memory_order_relaxed) & ~WHDR_INQUEUE) | WHDR_DONE, std::memory_order_release);
}

void WaveBufferQueue::add(WaveHeader& h, std::uint64_t end)
{
    h.bytesRecorded.store(0, std::memory_order_relaxed);
    h.flags.store((h.flags.load(std::memory_order_relaxed) & ~WHDR_DONE) | WHDR_INQUEUE, std::memory_order_release);
    queue_.push_back({&h, end});
}

std::size_t WaveBufferQueue::fill(const std::uint8_t* bytes, std::size_t n)
{
    std::size_t at = 0;
    while (at < n && !queue_.empty()) {
        WaveHeader& h = front();
        // Example: two 4-byte buffers, used_ 0 and 10 bytes in: 4 fill the first, 4 the second,
        // both go back done, the queue is empty and 8 is returned.
        const std::size_t k = std::min<std::size_t>(n - at, h.bufferLength - used_);
        std::memcpy(h.data + used_, bytes + at, k);
        used_ += static_cast<std::uint32_t>(k);
        at += k;
        if (used_ == h.bufferLength) {
            h.bytesRecorded.store(used_, std::memory_order_relaxed);
            popDone();
        }
    }
    return at;
}

void WaveBufferQueue::consume(std::uint32_t n)
{
    used_ += n;
    if (used_ >= front().bufferLength) {
        popDone();
    }
}

void WaveBufferQueue::popDone()
{
    markDone(front());
    queue_.pop_front();
    used_ = 0;
}

void WaveBufferQueue::returnAll()
{
    if (!queue_.empty()) {
        front().bytesRecorded.store(used_, std::memory_order_relaxed);
    }
    for (const Entry& e : queue_) {
        markDone(*e.h);
    }
    queue_.clear();
    used_ = 0;
}

}  // namespace tavisto
