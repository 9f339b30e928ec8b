// The time machine's ring: which buffers it keeps, in which order, and which
// one it gives back when full.

#include "engine/timeMachineRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavisto {
namespace {

std::vector<int> held(const TimeMachineRing& r)
{
    return {r.held().begin(), r.held().end()};
}

TEST(TimeMachineRingTest, KeepsTheNewestAndGivesBackTheOldestInOrder)
{
    struct Case {
        int capacity;
        std::vector<int> in;
        std::vector<int> givenBack;  // -1: nothing
        std::vector<int> kept;
    };
    const Case cases[] = {
        {0, {4, 5}, {4, 5}, {}},
        {1, {4, 5, 6}, {-1, 4, 5}, {6}},
        {3, {7, 8, 0, 1, 2}, {-1, -1, -1, 7, 8}, {0, 1, 2}},  // indices wrap round the buffer set
        {5, {1, 2}, {-1, -1}, {1, 2}},
    };
    for (const Case& c : cases) {
        TimeMachineRing r;
        r.setCapacity(c.capacity);
        std::vector<int> back;
        for (const int i : c.in) {
            back.push_back(r.hold(i));
        }
        EXPECT_EQ(back, c.givenBack) << c.capacity;
        EXPECT_EQ(held(r), c.kept) << c.capacity;
        EXPECT_EQ(r.takeAll(), c.kept) << c.capacity;
        EXPECT_EQ(r.size(), 0u);
    }
}

TEST(TimeMachineRingTest, ANewCapacityLetsGoOfWhatWasHeld)
{
    TimeMachineRing r;
    r.setCapacity(2);
    r.hold(3);
    r.setCapacity(4);
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(r.capacity(), 4);
    r.setCapacity(-1);
    EXPECT_EQ(r.capacity(), 0);
    EXPECT_EQ(r.hold(9), 9);
}

}  // namespace
}  // namespace tavisto
