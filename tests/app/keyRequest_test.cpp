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
            const auto back = keyRequestOfLine(keyRequestLine({digit, released}));
            ASSERT_TRUE(back) << digit;
            EXPECT_EQ(back->digit, digit);
            EXPECT_EQ(back->released, released);
        }
    }
    for (const char* line : {"", "talk.tap", "--key  2", " --key 2", "--key 2 talk.tap", "\"--key 2\"",
                             "--release --key 2", "--key 22"}) {
        EXPECT_FALSE(keyRequestOfLine(line)) << line;
    }
    // A tape whose name looks like the option still arrives as a command line.
    EXPECT_FALSE(keyRequestOfLine(joinArguments({"--key 2"})));
}

}  // namespace
}  // namespace tavisto
