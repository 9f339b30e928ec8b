#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "tape/fileAccess.h"
#include "tapeFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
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
    ASSERT_TRUE(cache.writeToFileWithOwnCash(300, old, 4));  // the header's sector now dirty in the cache
    const std::string header(200, 'H');
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.write(header.data(), long(header.size()));
    }
    cache.refreshCachedBytes(0, header.data(), header.size());
    ASSERT_TRUE(cache.flushAllCash());
    EXPECT_EQ(fileBytes(0, 200), header);
    EXPECT_EQ(fileBytes(300, 4), "old!");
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

// After a flush the file holds, over every block a write touched, exactly
// what the cache showed for it; elsewhere the file is as it was, and bytes
// it never held read as zeros. Only the changed sectors are written, so the
// cache's copy of the rest must match the file: read from it, zeros past its
// end, or, where old bytes lie past the audio and were never read, zeros
// written over them.
TEST_F(CacheFixture, AFlushLeavesTheFileAsTheCacheShowedIt)
{
    struct WriteCase {
        const char* name;
        std::size_t fileLength;
        double audioEnd;
        double readFirst;  // a position read through the cache first, or -1
        double pos;
        int n;
    };
    const WriteCase cases[] = {
        {"inside a block, unaligned", 6 * BLOCK, 1e18, -1, 5000, 100},
        {"whole sectors", 6 * BLOCK, 1e18, -1, 4096, 1024},
        {"across two blocks", 6 * BLOCK, 1e18, -1, BLOCK - 300, 700},
        {"up to a block's end", 6 * BLOCK, 1e18, -1, 2 * BLOCK - 10, 10},
        {"a whole block", 6 * BLOCK, 1e18, -1, 3 * BLOCK, BLOCK},
        {"after a read filled the slot", 6 * BLOCK, 1e18, 3 * BLOCK + 50000, 3 * BLOCK + 777, 55},
        {"a new block past the file's end", 6 * BLOCK, 1e18, -1, 7 * BLOCK + 1000, 3000},
        {"past the end inside the file's last block", 5 * BLOCK + 3000, 1e18, -1, 5 * BLOCK + 6000, 100},
        {"past the audio at the file's end", 6 * BLOCK, 6 * BLOCK, -1, 6 * BLOCK + 10, 100},
        {"the audio ends inside the block", 6 * BLOCK, 4 * BLOCK + 5000, -1, 4 * BLOCK + 6000, 100},
        {"past the audio over old bytes", 6 * BLOCK, 3 * BLOCK + 10, -1, 4 * BLOCK + 100, 50},
        {"past the audio over old bytes, read first", 6 * BLOCK, 3 * BLOCK + 10, 4 * BLOCK, 4 * BLOCK + 100, 50},
    };
    int number = 0;
    for (const WriteCase& w : cases) {
        SCOPED_TRACE(w.name);
        const std::string file = dir.file("case" + std::to_string(++number) + ".tap");
        test::writeFile(file, originalBytes(0, w.fileLength));
        FileAccess c(port);
        ASSERT_TRUE(c.openHandle(file, false));
        ASSERT_TRUE(c.allocCash(512));
        c.audioEnd = [&w] { return w.audioEnd; };
        std::vector<unsigned char> seen(100);
        if (w.readFirst >= 0) {
            ASSERT_TRUE(c.readFromFileWithOwnCash(w.readFirst, seen.data(), 100));
        }
        const std::vector<unsigned char> data = test::pattern(std::size_t(w.n), 7);
        ASSERT_TRUE(c.writeToFileWithOwnCash(w.pos, data.data(), w.n));
        const auto first = std::size_t(w.pos) / BLOCK * BLOCK;
        const auto last = (std::size_t(w.pos) + std::size_t(w.n) + BLOCK - 1) / BLOCK * BLOCK;
        std::vector<unsigned char> shown(last - first);
        ASSERT_TRUE(c.readFromFileWithOwnCash(double(first), shown.data(), std::int32_t(shown.size())));
        ASSERT_TRUE(std::equal(data.begin(), data.end(), shown.begin() + long(std::size_t(w.pos) - first)));
        ASSERT_TRUE(c.flushAllCash());

        const std::string after = test::readFile(file);
        EXPECT_EQ(after.size(), std::max(w.fileLength, last));  // it grows a whole block at a time
        ASSERT_GE(after.size(), std::size_t(w.pos) + std::size_t(w.n));
        std::string expected = originalBytes(0, w.fileLength);
        expected.resize(std::max(after.size(), last), '\0');
        expected.replace(first, shown.size(), std::string(shown.begin(), shown.end()));
        expected.resize(after.size());
        EXPECT_TRUE(after == expected);
    }
    EXPECT_TRUE(port.shown.empty());
}

// A flush writes the sectors around what changed and nothing more: bytes put
// on the file behind the cache's back elsewhere in the block survive it, also
// across a second flush of the same block.
TEST_F(CacheFixture, AFlushWritesOnlyTheSectorsAroundTheChangedBytes)
{
    const std::vector<unsigned char> audio = test::pattern(100, 3);
    const std::string audioBytes(audio.begin(), audio.end());
    const auto behind = [this](std::size_t at) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(long(at));
        f.write("behind", 6);
    };
    ASSERT_TRUE(cache.writeToFileWithOwnCash(2.0 * BLOCK + 100, audio.data(), 100));
    ASSERT_TRUE(cache.flushAllCash());
    behind(2 * BLOCK + 2000);  // the sector after the first write
    ASSERT_TRUE(cache.writeToFileWithOwnCash(2.0 * BLOCK + 5000, audio.data(), 100));
    behind(2 * BLOCK + 4700);   // the written sector, 4608 ... 5119: taken from the cache
    behind(2 * BLOCK + 5120);   // the next sector
    behind(2 * BLOCK + 60000);  // far on in the block
    ASSERT_TRUE(cache.flushAllCash());
    EXPECT_EQ(fileBytes(2 * BLOCK + 100, 100), audioBytes);
    EXPECT_EQ(fileBytes(2 * BLOCK + 5000, 100), audioBytes);
    EXPECT_EQ(fileBytes(2 * BLOCK + 2000, 6), "behind");
    EXPECT_EQ(fileBytes(2 * BLOCK + 4700, 6), originalBytes(2 * BLOCK + 4700, 6));
    EXPECT_EQ(fileBytes(2 * BLOCK + 5120, 6), "behind");
    EXPECT_EQ(fileBytes(2 * BLOCK + 60000, 6), "behind");
    EXPECT_EQ(fileBytes(0, 2 * BLOCK), originalBytes(0, 2 * BLOCK));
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
