#include "base/streamUrl.h"

#include "base/errorLog.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

TEST(StreamUrl, OnlyHttpAndHttpsAddressesAreStreams)
{
    for (const char* yes : {"http://radio/x.mp3", "HTTPS://radio/live.m3u8", "Http://127.0.0.1:8000/a"}) {
        EXPECT_TRUE(isStreamUrl(yes)) << yes;
    }
    for (const char* no : {"", "http://", "file:///etc/passwd", "ftp://radio/x", "再生中の音 (Built-in)", "rtsp://x/y"}) {
        EXPECT_FALSE(isStreamUrl(no)) << no;
    }
}

TEST(StreamUrl, TheUserInfoOfEveryUrlInATextIsMasked)
{
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"http://me:secret@radio:8000/live", "http://***@radio:8000/live"},
        {"https://me@radio/x.m3u8?key=1", "https://***@radio/x.m3u8?key=1"},
        {"http://radio/a@b", "http://radio/a@b"},  // an @ in the path is no user-info
        {"a http://u:p@x/y and https://v:q@z end", "a http://***@x/y and https://***@z end"},
        {"http://u:p@ss@host/", "http://***@host/"},
        {"no url here", "no url here"},
        {"ストリーム：http://u:p@局/", "ストリーム：http://***@局/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(maskUrlUserInfo(c.text), c.masked) << c.text;
    }
}

TEST(StreamUrl, TheErrorLogNeverHoldsAUrlsPassword)
{
    test::TempDir dir;
    const ErrorLog log(dir.file("errorLog.txt"));
    ASSERT_TRUE(log.writeErrorLog("デバイスhttp://me:secret@radio/xが見つかりませんでした"));
    EXPECT_EQ(test::readFile(dir.file("errorLog.txt")), "デバイスhttp://***@radio/xが見つかりませんでした\r\n");
}

}  // namespace
}  // namespace tavisto
