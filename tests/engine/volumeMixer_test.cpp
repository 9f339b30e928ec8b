// The arithmetic of the volume rows: a stereo level read as slider and
// balance, the channel values written back, the automatic record level's step.

#include "engine/volumeMixer.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

TEST(MixerRowArithmetic, StereoReadsAsLevelAndBalance)
{
    struct Case {
        std::int32_t l, r;
        int level, balance;
    };
    const Case cases[] = {
        {32768, 16384, 50, -50},  // half-way to the left
        {16384, 32768, 50, 50},
        {0, 0, 0, 0},
        {65535, 65535, 100, 0},
        {65535, 0, 100, -100},
    };
    for (const Case& c : cases) {
        const StereoReading s = readStereoLevel(c.l, c.r, 0, 65535);
        EXPECT_EQ(s.level, c.level) << c.l << "/" << c.r;
        EXPECT_EQ(s.balance, c.balance) << c.l << "/" << c.r;
    }
    EXPECT_EQ(readMonoLevel(19661, 0, 65535), 30);
    EXPECT_EQ(readMonoLevel(0, 0, 0), 0);  // a control without range does not divide by zero
}

TEST(MixerRowArithmetic, WrittenChannelsFollowTheBalance)
{
    std::int32_t v[2];
    writtenLevel(50, -50, true, 0, 65535, v);
    EXPECT_EQ(v[0], 32768);
    EXPECT_EQ(v[1], 16384);
    writtenLevel(100, 25, true, 0, 65535, v);
    EXPECT_EQ(v[0], 49151);
    EXPECT_EQ(v[1], 65535);
    writtenLevel(30, 0, false, 0, 65535, v);
    EXPECT_EQ(v[0], 19661);
}

TEST(MixerRowArithmetic, WhatIsWrittenReadsBackUnchanged)
{
    // Otherwise every change notification would move the user's sliders.
    for (int level = 1; level <= VolumeMixer::levelSliderMax; ++level) {
        for (int balance : {-100, -73, -50, 0, 20, 50, 100}) {
            std::int32_t v[2];
            writtenLevel(level, balance, true, 0, 65535, v);
            const StereoReading s = readStereoLevel(v[0], v[1], 0, 65535);
            EXPECT_EQ(s.level, level) << level << " " << balance;
            EXPECT_NEAR(s.balance, balance, 1) << level << " " << balance;
        }
    }
}

TEST(MixerRowArithmetic, AutomaticLevelStepsDownAndNeverBelowTheMinimum)
{
    EXPECT_EQ(loweredLevel(65535, 0, 65535), 62258);  // a twentieth of the range
    EXPECT_EQ(loweredLevel(1000, 0, 65535), 500);     // near the floor: half-way down
    EXPECT_EQ(loweredLevel(0, 0, 65535), 0);
    EXPECT_EQ(loweredLevel(100, 100, 1100), 100);
}

}  // namespace
}  // namespace tavisto
