/*
 * Keeps a bounded FIFO of buffer indices. hold appends an index and, once more than the capacity
 * are held, removes and returns the oldest. takeAll drains them in order.
 */
#include "engine/timeMachineRing.h"

#include <algorithm>

namespace tavisto {

void TimeMachineRing::setCapacity(int buffers)
{
    // A negative capacity becomes 0, and then hold hands every index straight back.
    capacity_ = std::max(buffers, 0);
    held_.clear();
}

int TimeMachineRing::hold(int index)
{
    held_.push_back(index);
    if (held_.size() <= static_cast<std::size_t>(capacity_)) {
        return -1;
    }
    const int oldest = held_.front();
    held_.pop_front();
    return oldest;
}

std::vector<int> TimeMachineRing::takeAll()
{
    std::vector<int> all(held_.begin(), held_.end());
    held_.clear();
    return all;
}

}  // namespace tavisto
