/*
 * Tests the WMA encoder's C-style entry points. Closing with no writer open returns 0 and can be
 * repeated. A format the encoder cannot take makes WMAInitEncoder return -1, report exactly one
 * message through the thread's native message handler and leave no file. record collects those
 * messages into shown, which each case clears before its call.
 */
#include "native/nativeMessage.h"
#include "native/wmaEncoder.h"

#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace {

// Shared by record and the test body; each case clears it, so only that case's messages are
// compared.
std::vector<std::string> shown;

void record(const char* text, const char*)
{
    shown.push_back(text);
}

TEST(WmaEncoder, CloseWithoutAWriterSucceeds)
{
    EXPECT_EQ(WMACloseEncoder(), 0);
    EXPECT_EQ(WMACloseEncoder(), 0);
}

// Only 16-bit PCM of one or two channels at the encoder's rates goes in; the
// refusal creates no file.
TEST(WmaEncoder, FormatsTheEncoderCannotTakeAreRefused)
{
    tavisto::test::TempDir dir;
    // The handler is per thread; it is reset at the end so later tests on this thread do not
    // append to shown.
    setThreadNativeMessageHandler(record);
    struct Case {
        int channels, rate, bits;
    };
    // In order: 8 bits, 4 bits, three channels, a 96000 Hz rate.
    for (const Case c : {Case{1, 22050, 8}, Case{2, 22050, 4}, Case{3, 44100, 16}, Case{2, 96000, 16}}) {
        shown.clear();
        const std::string path = dir.file("a.wma");
        EXPECT_EQ(WMAInitEncoder(c.channels, c.rate, c.bits, path.c_str(), 64, "1"), -1);
        EXPECT_EQ(shown, std::vector<std::string>{"このテープファイルフォーマットからこのWMAフォーマットへは変換出来ません"});
        EXPECT_EQ(WMACloseEncoder(), 0);
        EXPECT_FALSE(std::ifstream(path).good());
    }
    setThreadNativeMessageHandler(nullptr);
}

}  // namespace
