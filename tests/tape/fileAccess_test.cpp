#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "tape/fileAccess.h"
#include "tapeFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <vector>

namespace tavisto {
namespace {

constexpr int BLOCK = 131072;

struct CacheFixture : ::testing::Test {
    test::TempDir dir;
    test::RecordingMessagePort port;
    FileAccess cache{port};
    std::string path = dir.file("c.tap");
    std::vector<unsigned char> original = test::pattern(6 * BLOCK, 1);

    void SetUp() override
    {
        test::writeFile(path, std::string(original.begin(), original.end()));
        ASSERT_TRUE(cache.openHandle(path, false));
        ASSERT_TRUE(cache.allocCash(512));
        cache.audioEnd = [] { return 1e18; };
    }
    std::string fileBytes(std::size_t at, std::size_t n) const { return test::readFile(path).substr(at, n); }
    std::string originalBytes(std::size_t at, std::size_t n) const
    {
        return std::string(original.begin() + long(at), original.begin() + long(at + n));
    }
};

TEST(CacheBlockSize, IsRoundedUpToWholeSectors)
{
    test::RecordingMessagePort port;
    FileAccess cache(port);
    const std::pair<int, int> cases[] = {{512, 131072}, {2048, 131072}, {4096, 131072}, {3000, 132000}};
    for (const auto& [sector, expected] : cases) {
        ASSERT_TRUE(cache.allocCash(sector));
        EXPECT_EQ(cache.cacheBlockSize(), expected) << sector;
    }
    EXPECT_FALSE(cache.allocCash(0));
}

TEST_F(CacheFixture, AWriteAcrossABlockBoundaryReadsBothBlocksAndReachesTheFileOnlyWhenFlushed)
{
    const char bytes[] = "0123456789";
    ASSERT_TRUE(cache.writeToFileWithOwnCash(131070, bytes, 10));
    EXPECT_EQ(cache.writeSlotBlock(0), 0);
    EXPECT_EQ(cache.writeSlotBlock(1), 1);
    char back[10];
    ASSERT_TRUE(cache.readFromFileWithOwnCash(131070, back, 10));  // pending writes are seen
    EXPECT_EQ(std::string(back, 10), "0123456789");
    EXPECT_EQ(fileBytes(131070, 10), originalBytes(131070, 10));
    ASSERT_TRUE(cache.flushAllCash());
    EXPECT_EQ(fileBytes(131070, 10), "0123456789");
    // The rest of both blocks was read before the partial write, so survives it.
    EXPECT_EQ(fileBytes(0, 131070), originalBytes(0, 131070));
    EXPECT_EQ(fileBytes(131080, BLOCK - 8), originalBytes(131080, BLOCK - 8));
}

TEST_F(CacheFixture, AReadSlotNeverOutlivesAWriteToItsBlock)
{
    std::vector<unsigned char> seen(BLOCK);
    ASSERT_TRUE(cache.readFromFileWithOwnCash(2.0 * BLOCK, seen.data(), BLOCK));
    EXPECT_EQ(cache.readSlotBlock(0), 2);
    const std::vector<unsigned char> fresh = test::pattern(BLOCK, 9);
    ASSERT_TRUE(cache.writeToFileWithOwnCash(2.0 * BLOCK, fresh.data(), BLOCK));  // a whole block
    ASSERT_TRUE(cache.writeToFileWithOwnCash(4.0 * BLOCK, fresh.data(), 100));   // evicts block 2
    EXPECT_EQ(cache.writeSlotBlock(0), 4);
    ASSERT_TRUE(cache.readFromFileWithOwnCash(2.0 * BLOCK, seen.data(), BLOCK));
    EXPECT_TRUE(seen == fresh);
}

TEST_F(CacheFixture, ReadingPastTheAudioLeavesTheBufferAndNeverShowsAnotherBlock)
{
    cache.audioEnd = [] { return 1000.0; };
    std::vector<unsigned char> buffer(512, 0xAB);
    ASSERT_TRUE(cache.readFromFileRaw(5000, buffer.data(), 512));
    EXPECT_EQ(buffer, std::vector<unsigned char>(512, 0xAB));

    std::vector<unsigned char> first(100);
    ASSERT_TRUE(cache.readFromFileWithOwnCash(0, first.data(), 100));      // block 0 into read slot 0
    ASSERT_TRUE(cache.readFromFileWithOwnCash(2.0 * BLOCK, first.data(), 100));  // same slot, past the audio
    EXPECT_EQ(first, std::vector<unsigned char>(100, 0));
}

TEST_F(CacheFixture, BytesWrittenBehindTheCacheReplaceItsCopies)
{
    const char old[] = "old!";
    ASSERT_TRUE(cache.writeToFileWithOwnCash(5000, old, 4));  // block 0 now dirty in the cache
    std::vector<unsigned char> header(200, 'H');
    cache.refreshCachedBytes(0, header.data(), header.size());
    ASSERT_TRUE(cache.flushAllCash());
    EXPECT_EQ(fileBytes(0, 200), std::string(200, 'H'));
    EXPECT_EQ(fileBytes(5000, 4), "old!");
}

// A block that leaves the cache is written back only if it changed since it
// was last written: bytes put on the file behind a clean block's back show
// that it was not written a second time, while a changed one still is.
TEST_F(CacheFixture, OnlyAChangedBlockIsWrittenBackWhenItLeavesTheCache)
{
    const std::vector<unsigned char> audio = test::pattern(100, 3);
    const std::string audioBytes(audio.begin(), audio.end());
    ASSERT_TRUE(cache.writeToFileWithOwnCash(2.0 * BLOCK, audio.data(), 100));  // block 2, slot 0
    ASSERT_TRUE(cache.flushAllCash());
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2 * BLOCK + 1000);
        f.write("behind", 6);
    }
    ASSERT_TRUE(cache.writeToFileWithOwnCash(4.0 * BLOCK, audio.data(), 100));  // block 4 takes slot 0
    EXPECT_EQ(cache.writeSlotBlock(0), 4);
    EXPECT_EQ(fileBytes(2 * BLOCK + 1000, 6), "behind");
    EXPECT_EQ(fileBytes(2 * BLOCK, 100), audioBytes);

    ASSERT_TRUE(cache.writeToFileWithOwnCash(2.0 * BLOCK, audio.data(), 100));  // block 4, changed, leaves
    EXPECT_EQ(fileBytes(4 * BLOCK, 100), audioBytes);
    EXPECT_EQ(fileBytes(4 * BLOCK + 100, 100), originalBytes(4 * BLOCK + 100, 100));
}

// A recording fills block 7 and then block 8 (in slot 0). Written back in
// slot order, a failure (or a crash) after block 8 would leave block 7 a
// hole of zeros inside the audio; lowest first, what reaches the file is
// always a clean prefix.
TEST_F(CacheFixture, WriteBackGoesInFileOrderSoAFailureLeavesNoHole)
{
    const std::vector<unsigned char> audio = test::pattern(2 * BLOCK, 9);
    ASSERT_TRUE(cache.writeToFileWithOwnCash(7.0 * BLOCK, audio.data(), 2 * BLOCK));
    ASSERT_EQ(cache.writeSlotBlock(1), 7);
    ASSERT_EQ(cache.writeSlotBlock(0), 8);
    // The file may not pass 8 blocks: the write of block 8 fails.
    struct rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limit = old;
    limit.rlim_cur = 8 * BLOCK;
    auto* const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool flushed = cache.flushAllCash();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(flushed);
    EXPECT_EQ(test::readFile(path).size(), 8u * BLOCK);
    EXPECT_EQ(fileBytes(7 * BLOCK, BLOCK), std::string(audio.begin(), audio.begin() + BLOCK));
    ASSERT_FALSE(port.shown.empty());
}

TEST(FileAccessFailures, AreReportedWithTheSystemErrorAndReturnFalse)
{
    test::TempDir dir;
    test::RecordingMessagePort port;
    FileAccess cache(port);
    const std::string path = dir.file("ro.tap");
    test::writeFile(path, std::string(BLOCK, 'x'));
    ASSERT_TRUE(cache.openHandle(path, true));
    ASSERT_TRUE(cache.allocCash(512));
    std::vector<unsigned char> block(BLOCK);
    EXPECT_FALSE(cache.writeToFileRaw(0, block.data(), BLOCK));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text.rfind("WriteFile failed err=9 ", 0), 0u) << port.shown[0].text;
    EXPECT_FALSE(cache.writeToFileRaw(-1, block.data(), BLOCK));
    EXPECT_EQ(port.shown.back().text.rfind("seek to -1 failed. GetLastError=", 0), 0u);

    EXPECT_FALSE(cache.openHandle(dir.file("missing/x.tap"), false));
    EXPECT_EQ(port.shown.back().text.rfind("CreateFileに失敗。GetLastError() = 2 ", 0), 0u) << port.shown.back().text;
}

TEST(SectorSize, ComesFromTheFileSystemAndNeedsAFullPath)
{
    test::TempDir dir;
    test::RecordingMessagePort port;
    test::writeFile(dir.file("s.tap"), "x");
    const std::int32_t s = getBytesPerSector(dir.file("s.tap"), port);
    EXPECT_GE(s, 512);
    EXPECT_EQ(s & (s - 1), 0);
    EXPECT_EQ(getBytesPerSector("\\\\server\\share\\t.tap", port), 512);
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(getBytesPerSector("relative.tap", port), 0);
    EXPECT_EQ(port.shown.back().text, "テープファイル名はドライブ名を含むフルパスで指定してください。");
    EXPECT_GT(getDiskFreeBytes(dir.file("s.tap"), port), 0);
}

}  // namespace
}  // namespace tavisto
