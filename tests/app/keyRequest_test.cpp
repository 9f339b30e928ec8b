#include "app/commandLine.h"
#include "app/keyRequest.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

TEST(KeyRequest, ArgumentsAreOneDigitAndAnOptionalRelease)
{
    struct Case {
        std::vector<std::string> args;
        bool valid;
        int digit;
        bool released;
    } const cases[] = {
        {{"--key", "2"}, true, 2, false},
        {{"--key", "0", "--release"}, true, 0, true},
        {{"--release", "--key", "9"}, true, 9, true},
        {{"--key"}, false, 0, false},
        {{"--key", "10"}, false, 0, false},
        {{"--key", "-1"}, false, 0, false},
        {{"--key", "a"}, false, 0, false},
        {{"--key", ""}, false, 0, false},
        {{"--key", "2", "--key", "3"}, false, 0, false},
        {{"--key", "2", "--release", "--release"}, false, 0, false},
        // A key goes alone: no tape or option rides along to the instance.
        {{"--key", "2", "talk.tap"}, false, 0, false},
        {{"-f", "--key", "2"}, false, 0, false},
        {{"--release"}, false, 0, false},
    };
    for (const Case& c : cases) {
        const std::string shown = joinArguments(c.args);
        EXPECT_TRUE(asksToHandOverKey(c.args) || !c.valid) << shown;
        const auto r = parseKeyRequest(c.args);
        ASSERT_EQ(r.has_value(), c.valid) << shown;
        if (r) {
            EXPECT_EQ(r->digit, c.digit) << shown;
            EXPECT_EQ(r->released, c.released) << shown;
        }
    }
    EXPECT_FALSE(asksToHandOverKey({"-an", "--key"}) && parseKeyRequest({"-an", "--key"}));
    EXPECT_FALSE(asksToHandOverKey({"talk.tap"}));
}

// The running instance tells a key from a command line by the line alone.
TEST(KeyRequest, OnlyTheExactLineIsAKeyAtTheRunningInstance)
{
    for (int digit = 0; digit <= 9; ++digit) {
        for (const bool released : {false, true}) {
            for (const std::int64_t madeAt : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{987654321012345}}) {
                const auto back = keyRequestOfLine(keyRequestLine({digit, released, madeAt}));
                ASSERT_TRUE(back) << digit;
                EXPECT_EQ(back->digit, digit);
                EXPECT_EQ(back->released, released);
                EXPECT_EQ(back->madeAt, madeAt);
            }
        }
    }
    for (const char* line : {"", "talk.tap", "--key  2", " --key 2", "--key 2 talk.tap", "\"--key 2\"",
                             "--release --key 2", "--key 22", "--key 2 --at", "--key 2 --at x", "--key 2 --at -5",
                             "--key 2 --at 5 --release", "--at 5 --key 2", "--key 2 --at 05",
                             "--key 2 --at 1234567890123456789"}) {
        EXPECT_FALSE(keyRequestOfLine(line)) << line;
    }
    // A tape whose name looks like the option still arrives as a command line.
    EXPECT_FALSE(keyRequestOfLine(joinArguments({"--key 2"})));
}

// A quick tap's release can overtake its press on the way: the press is acted
// on and released again, so nothing stays held and the tap is not lost.
TEST(KeyOrder, APressThatArrivesAfterItsReleaseIsReleasedAgain)
{
    const auto shown = [](const std::vector<KeyRequest>& keys) {
        std::string out;
        for (const KeyRequest& k : keys) {
            out += std::to_string(k.digit) + (k.released ? "up " : "down ");
        }
        return out;
    };
    struct Step {
        KeyRequest arriving;
        const char* acted;
    };
    const Step steps[] = {
        {{2, false, 100}, "2down "},          // in order
        {{2, true, 110}, "2up "},
        {{2, true, 210}, "2up "},             // the next tap's release first
        {{2, false, 200}, "2down 2up "},      // then its press
        {{3, false, 150}, "3down "},          // another key keeps its own order
        {{2, false, 300}, "2down "},          // a later press is an ordinary one
        {{2, false, -1}, "2down "},           // untimed (an older sender) as it comes
    };
    KeyOrder order;
    for (const Step& s : steps) {
        EXPECT_EQ(shown(order.arrive(s.arriving)), s.acted) << s.arriving.digit << " at " << s.arriving.madeAt;
    }
}

}  // namespace
}  // namespace tavisto
