#pragma once
// The input buffers the time machine keeps back while nothing records: the
// newest of them, oldest first, so that a recording can begin with what was
// heard before its start. Buffers are named by their index.

#include <cstddef>
#include <deque>
#include <vector>

namespace tavisto {

class TimeMachineRing {
public:
    // How many buffers it keeps; what it held is let go.
    void setCapacity(int buffers);
    int capacity() const { return capacity_; }

    // Keeps index as the newest. Returns the buffer that no longer fits (the
    // oldest), which the caller queues again, or -1.
    int hold(int index);

    // Oldest first.
    const std::deque<int>& held() const { return held_; }
    std::size_t size() const { return held_.size(); }

    // Every held buffer, oldest first; the ring is left empty.
    std::vector<int> takeAll();
    void clear() { held_.clear(); }

private:
    std::deque<int> held_;
    int capacity_ = 0;
};

}  // namespace tavisto
