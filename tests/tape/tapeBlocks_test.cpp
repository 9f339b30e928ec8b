/*
 * Tests the tape's block table. A block entry holds a file offset, a size, the bytes used and a
 * start date. Entries are linked into timeList, which gives tape order for reads and positions,
 * and posList, which gives file order. freeList holds blocks with spare room, whose total must
 * stay equal to availableBytesInFreeList. Audio enters through beginAppend, appendBytes and
 * finishRecordBlock. Splits and deletions only relink entries, and cursors walk the time list.
 * After most steps the invariant check and the free-byte total are verified.
 */
#include "tape/tapeCheck.h"
#include "tapeFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavisto {
namespace {

using Members = std::vector<std::int16_t>;

struct Blocks : ::testing::Test {
    test::TapeFixture f;
    // f is declared first, so its tape exists before this reference binds to it.
    Tape& tape = *f.tape;

    void SetUp() override
    {
        ASSERT_TRUE(tape.newTapeFile(f.path()));
        tape.setBufferBytes(1000);
    }
    // Each call is one append run, and each run here becomes its own block, as the time list {0,
    // 1} shows.
    void record(const std::vector<unsigned char>& bytes, std::int16_t mode = APPEND_RECORDING)
    {
        ASSERT_TRUE(tape.beginAppend(1000, mode));
        ASSERT_TRUE(tape.appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size())));
        tape.finishRecordBlock();
    }
    std::vector<unsigned char> wholeTape()
    {
        // Reads the whole tape length from position 0 and expects a complete read.
        std::vector<unsigned char> out(static_cast<std::size_t>(tape.getTapeLength()));
        TapeLocation cursor = tape.tapePosToBlock(0);
        EXPECT_EQ(tape.readFromFile(cursor, out.data(), static_cast<std::int32_t>(out.size())),
                  static_cast<std::int32_t>(out.size()));
        return out;
    }
    void expectSound()
    {
        // The open recording block is passed so the check allows for it; it is -1 when none is
        // open.
        const auto v = checkTapeInvariants(tape, tape.recordingBlock);
        EXPECT_TRUE(v.empty()) << v.front();
        // availableBytesInFreeList must equal the sum of getAvailableBytes over the free list's
        // members.
        EXPECT_DOUBLE_EQ(tape.availableBytesInFreeList, [&] {
            double sum = 0;
            for (int b : tape.freeList.members()) {
                sum += tape.getAvailableBytes(b);
            }
            return sum;
        }());
    }
};

std::vector<unsigned char> join(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

std::vector<unsigned char> slice(const std::vector<unsigned char>& v, std::size_t from, std::size_t n)
{
    // Returns n bytes starting at from.
    return std::vector<unsigned char>(v.begin() + long(from), v.begin() + long(from + n));
}

TEST_F(Blocks, TheFirstAppendGrowsTheFileFromBlockZero)
{
    ASSERT_TRUE(tape.beginAppend(1000, APPEND_RECORDING));
    // The first run takes block 0, which joins the time list and leaves the free list while it
    // records.
    EXPECT_EQ(tape.recordingBlock, 0);
    EXPECT_EQ(tape.timeList.members(), Members{0});
    EXPECT_EQ(tape.freeList.members(), Members{});
    expectSound();
    const auto a = test::pattern(5000, 1);
    ASSERT_TRUE(tape.appendBytes(a.data(), 5000));
    EXPECT_EQ(tape.blocks[0].used, 5000);
    // Size grows with used: the file grows as bytes arrive.
    EXPECT_EQ(tape.blocks[0].size, 5000);
    tape.finishRecordBlock();
    EXPECT_EQ(tape.recordingBlock, -1);
    // When the run ends, block 0 returns to the free list and the header is marked for writing.
    EXPECT_EQ(tape.freeList.members(), Members{0});
    EXPECT_TRUE(tape.headerIsModified);
    EXPECT_EQ(tape.getTapeLength(), 5000);
    expectSound();
    EXPECT_TRUE(wholeTape() == a);
}

TEST_F(Blocks, SplittingAndDeletingRelinkBlocksWithoutMovingAudio)
{
    const auto a = test::pattern(5000, 1);
    const auto b = test::pattern(3000, 2);
    record(a);
    record(b);
    EXPECT_EQ(tape.timeList.members(), (Members{0, 1}));
    EXPECT_TRUE(wholeTape() == join({a, b}));
    // Flushing first lets the later file comparison show that table edits leave the audio bytes
    // alone.
    ASSERT_TRUE(tape.flushAllCash());
    const std::string fileBefore = test::readFile(f.path());

    std::int16_t b1 = 0;
    std::int16_t b2 = 0;
    // A split at an existing boundary returns the blocks on either side and adds no entry.
    ASSERT_TRUE(tape.splitTape(5000, b1, b2));  // already a boundary
    EXPECT_EQ(std::make_pair(b1, b2), std::make_pair(std::int16_t(0), std::int16_t(1)));
    EXPECT_EQ(tape.getNumUsedBlocks(), 2);

    ASSERT_TRUE(tape.splitTape(2000, b1, b2));
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, 2);
    // 2604 is the extended tape's data offset, so the new block starts 2000 bytes into block 0's
    // room; it is linked between 0 and 1 in both lists.
    EXPECT_EQ(tape.blocks[2].fileOffset, 2604 + 2000);
    EXPECT_EQ(tape.timeList.members(), (Members{0, 2, 1}));
    EXPECT_EQ(tape.posList.members(), (Members{0, 2, 1}));
    expectSound();

    tape.deleteBlock(2);  // its room joins the block before it in the file
    EXPECT_EQ(tape.blocks[0].size, 5000);
    // Block 0 gets back block 2's 3000 bytes as room but keeps 2000 used.
    EXPECT_EQ(tape.blocks[0].used, 2000);
    EXPECT_FALSE(tape.posList.contains(2));
    EXPECT_TRUE(wholeTape() == join({slice(a, 0, 2000), b}));
    expectSound();

    tape.deleteBlock(0);  // the first block stays, empty, all its room spare
    EXPECT_TRUE(tape.posList.contains(0));
    EXPECT_EQ(tape.blocks[0].used, 0);
    // The emptied block 0 heads the free list.
    EXPECT_EQ(tape.freeList.first, 0);
    EXPECT_TRUE(wholeTape() == b);
    expectSound();
    tape.flushAllCash();
    EXPECT_TRUE(test::readFile(f.path()) == fileBefore);  // only tables changed

    const auto c = test::pattern(4000, 3);
    record(c);  // into the freed room at the start of the file
    EXPECT_EQ(tape.timeList.members(), (Members{1, 0}));
    // c fills block 0 at the file's data offset, while in tape order it follows b: time list {1,
    // 0}.
    EXPECT_EQ(tape.blocks[0].fileOffset, 2604);
    EXPECT_TRUE(wholeTape() == join({b, c}));
    expectSound();
}

TEST_F(Blocks, AFullBlockHandsTheRunOnInTapeOrder)
{
    const auto a = test::pattern(5000, 1);
    const auto b = test::pattern(3000, 2);
    record(a);
    record(b);
    tape.deleteBlock(0);  // 5000 bytes of room before b in the file
    ASSERT_TRUE(tape.beginAppend(1000, APPEND_RECORDING));
    // The run starts in block 0, whose 5000 bytes of room are free.
    EXPECT_EQ(tape.recordingBlock, 0);
    const auto c = test::pattern(4000, 3);
    const auto d = test::pattern(2000, 4);  // does not fit in the 1000 bytes left
    ASSERT_TRUE(tape.appendBytes(c.data(), 4000));
    ASSERT_TRUE(tape.appendBytes(d.data(), 2000));
    // Once block 0's room runs out, the run continues in another block, and reading shows b, c and
    // d in that order.
    EXPECT_NE(tape.recordingBlock, 0);
    expectSound();
    tape.finishRecordBlock();
    EXPECT_TRUE(wholeTape() == join({b, c, d}));
    expectSound();
}

TEST_F(Blocks, APlayingCursorFollowsItsBytesIntoTheSplitOffBlock)
{
    record(test::pattern(5000, 1));
    TapeLocation cursor{3000, 0, 3000};
    // The split adjusts the cursor set on f.owner.
    f.owner.cursor = &cursor;
    const std::int16_t c = tape.splitBlock(0, 2000);
    EXPECT_EQ(cursor.block, c);
    // 3000 bytes in, the cursor passes the 2000 split point, so it moves into the new block at
    // 3000 - 2000 = 1000.
    EXPECT_EQ(cursor.offset, 1000);
    TapeLocation before{1000, c, 500};
    f.owner.cursor = &before;
    // The cursor's offset of 500 lies before this split point, so its block and offset are
    // unchanged.
    tape.splitBlock(c, 2000);  // after the cursor: it stays
    EXPECT_EQ(before.block, c);
    EXPECT_EQ(before.offset, 500);
}

TEST(BlockTable, ASplitWithEveryEntryInUseFailsWithTheFragmentationMessage)
{
    test::TapeFixture f;
    ASSERT_TRUE(f.tape->newTapeFile(f.path()));
    Tape& tape = *f.tape;
    // A zero buffer size; nine splits at 1000 to 9000 then fill all ten entries.
    ASSERT_TRUE(tape.beginAppend(0, APPEND_RECORDING));
    const auto a = test::pattern(20000, 1);
    ASSERT_TRUE(tape.appendBytes(a.data(), 20000));
    tape.finishRecordBlock();
    std::int16_t b1 = 0;
    std::int16_t b2 = 0;
    for (int i = 1; i < 10; ++i) {  // 10 entries usable: 0 ... 9
        ASSERT_TRUE(tape.splitTape(i * 1000.0, b1, b2)) << i;
    }
    EXPECT_EQ(tape.getNumUsedBlocks(), 10);
    EXPECT_TRUE(f.port.shown.empty());
    // The tenth split fails with one message and leaves the table as it was.
    EXPECT_FALSE(tape.splitTape(15000, b1, b2));
    ASSERT_EQ(f.port.shown.size(), 1u);
    EXPECT_EQ(f.port.shown[0].text, "内部エラー：テープファイルが分断されすぎています。これ以上作業できません。");
    EXPECT_EQ(tape.getNumUsedBlocks(), 10);
    EXPECT_TRUE(checkTapeInvariants(tape).empty());
}

TEST(BlockTable, WhenNothingCanBeAppendedTheRunEndsAsTheSettingsSay)
{
    const std::string diskFull = "ディスクが一杯です。";
    const std::string fatFull =
        "テープファイルのサイズが4Gバイトになりました。\r\n(FAT32ではテープファイルの最大サイズは4Gバイトです。)";
    struct Case {
        const char* what;
        bool fat;
        std::int16_t mode;
        bool recStopShutdown;
        bool endless;
        std::string message;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"disk full, transfer", false, APPEND_TRANSFER, false, false, diskFull, {}},
        {"disk full, recording", false, APPEND_RECORDING, false, false, diskFull, {"abortRecording"}},
        {"disk full, recording, power-off", false, APPEND_RECORDING, true, false, "", {"abortRecording", "armPowerOff"}},
        {"disk full, transfer, power-off setting", false, APPEND_IMPORT, true, false, diskFull, {}},
        {"4 GiB on FAT, recording", true, APPEND_RECORDING, false, false, fatFull, {"abortRecording"}},
        {"4 GiB on FAT, fade", true, APPEND_FADE, false, false, fatFull, {}},
        {"endless, nothing to drop", false, APPEND_RECORDING, false, true, "", {"dropOldestForEndless"}},
    };
    for (const Case& c : cases) {
        test::TapeFixture f;
        ASSERT_TRUE(f.tape->newTapeFile(f.path()));
        Tape& tape = *f.tape;
        f.settings.recStopShutdown = c.recStopShutdown;
        f.settings.endlessEnabled = c.endless;
        if (c.fat) {
            // The file already ends 100 bytes short of 4 GiB less one cache block.
            tape.isNtfs = false;
            tape.blocks[0].size = tape.blocks[0].used = 4294967296.0 - 2604 - 131072 - 100;
            tape.timeList.addToListTail(0, f.port);
        } else {
            // The margin setting is large enough that beginAppend finds no room on the disk.
            f.settings.freeSpaceMarginInBeki = 62;
        }
        f.port.shown.clear();
        // Every case refuses the run and leaves no block recording.
        EXPECT_FALSE(tape.beginAppend(1000, c.mode)) << c.what;
        EXPECT_EQ(tape.recordingBlock, -1) << c.what;
        if (c.message.empty()) {
            EXPECT_TRUE(f.port.shown.empty()) << c.what;
        } else {
            ASSERT_EQ(f.port.shown.size(), 1u) << c.what;
            EXPECT_EQ(f.port.shown[0].text, c.message) << c.what;
        }
        // Only recording runs abort, and power-off is armed only when recording with
        // recStopShutdown set, in which case no message is shown. Transfer, import and fade call
        // nothing. Endless mode with nothing to drop is silent.
        EXPECT_EQ(f.owner.calls, c.calls) << c.what;
        EXPECT_EQ(tape.diskSpaceLow, !c.fat) << c.what;  // the 4 GiB limit is not a full disk
        EXPECT_TRUE(checkTapeInvariants(tape).empty()) << c.what;
        // Each case closes its tape before the next fixture is built.
        tape.closeTapeFile();
    }
}

TEST(BlockTable, PositionsMapToBlocksDatesAndSampleFrames)
{
    test::TapeFixture f;
    Tape& tape = *f.tape;  // tables only, no file
    EXPECT_EQ(tape.tapePosToBlock(10).block, -1);
    const double second = tape.format.nAvgBytesPerSec;  // 176400
    const double day = 86400;
    // The dates count in days, so one second is 1/86400; block 0 holds 10 s and block 1 holds 5 s,
    // starting 100 days later.
    tape.blocks[0] = {2604, 10 * second, 10 * second, 45000.0};
    tape.blocks[1] = {2604 + 10 * second, 5 * second, 5 * second, 45100.0};
    tape.posList.addToListTail(1, f.port);
    tape.timeList.addToListTail(0, f.port);
    tape.timeList.addToListTail(1, f.port);

    const TapeLocation inSecond = tape.tapePosToBlock(12 * second);
    EXPECT_EQ(inSecond.block, 1);
    // 12 s is 2 s into block 1.
    EXPECT_EQ(inSecond.offset, 2 * second);
    const TapeLocation pastEnd = tape.tapePosToBlock(99 * second);
    EXPECT_EQ(pastEnd.block, 1);
    // A position past the end clamps to the end of the last block.
    EXPECT_EQ(pastEnd.offset, 5 * second);

    // One second before the end of a block, past its middle: the next block's clock.
    EXPECT_DOUBLE_EQ(tape.recordingDateAt(9 * second), 45100.0 - 1 / day);
    EXPECT_DOUBLE_EQ(tape.recordingDateAt(3 * second), 45000.0 + 3 / day);
    // 7.6 s counts as 8 whole seconds from block 0's start.
    EXPECT_DOUBLE_EQ(tape.recordingDateAt(7.6 * second), 45000.0 + 8 / day);  // whole seconds
    // 14 s is 4 s into the last block, which has no successor, so its own start is used.
    EXPECT_DOUBLE_EQ(tape.recordingDateAt(14 * second), 45100.0 + 4 / day);   // no block after the last

    // Rounds down to a 4-byte frame: 176401 gives 176400, and values above 2^31 still work, 2^32 +
    // 7 giving 2^32 + 4.
    EXPECT_EQ(tape.roundToNBlockAlign(176401), 176400);
    EXPECT_EQ(tape.roundToNBlockAlign(2147483648.0 * 2 + 7), 2147483648.0 * 2 + 4);
    // The length is the used bytes of the blocks in the time list: 10 s + 5 s.
    EXPECT_EQ(tape.getTapeLength(), 15 * second);
}

TEST_F(Blocks, CursorsReadAndMoveInTapeOrderAndStopAtTheEnds)
{
    const auto a = test::pattern(5000, 1);
    const auto b = test::pattern(3000, 2);
    record(a);
    record(b);
    TapeLocation cursor = tape.tapePosToBlock(4000);
    std::vector<unsigned char> out(5000);
    // From 4000 the read takes a's last 1000 bytes and b's first 2000, leaving the cursor at pos
    // 7000, offset 2000 in block 1.
    ASSERT_EQ(tape.readFromFile(cursor, out.data(), 3000), 3000);
    out.resize(3000);
    EXPECT_TRUE(out == join({slice(a, 4000, 1000), slice(b, 0, 2000)}));
    EXPECT_EQ(cursor.block, 1);
    EXPECT_EQ(cursor.offset, 2000);
    EXPECT_EQ(cursor.pos, 7000);

    out.assign(5000, 0);
    EXPECT_EQ(tape.readFromFile(cursor, out.data(), 5000), 1000);  // the tape ends
    EXPECT_EQ(slice(out, 0, 1000), slice(b, 2000, 1000));
    EXPECT_EQ(cursor.offset, 3000);
    EXPECT_EQ(cursor.pos, 8000);
    // At the end of the tape a read returns 0.
    EXPECT_EQ(tape.readFromFile(cursor, out.data(), 10), 0);

    // Back 5500 from 8000 lands at 2500, inside block 0.
    EXPECT_TRUE(tape.moveCursorBackward(cursor, 5500));
    EXPECT_EQ(cursor.block, 0);
    EXPECT_EQ(cursor.offset, 2500);
    EXPECT_EQ(cursor.pos, 2500);
    // Moving past either end returns false and clamps the cursor at that end.
    EXPECT_FALSE(tape.moveCursorBackward(cursor, 9999));
    EXPECT_EQ(cursor.offset, 0);
    EXPECT_EQ(cursor.pos, 0);
    // Forward 6000 from 0 crosses block 0's 5000 bytes to offset 1000 in block 1.
    EXPECT_TRUE(tape.moveCursorForward(cursor, 6000));
    EXPECT_EQ(cursor.block, 1);
    EXPECT_EQ(cursor.offset, 1000);
    EXPECT_FALSE(tape.moveCursorForward(cursor, 9999));
    EXPECT_EQ(cursor.offset, 3000);
    EXPECT_EQ(cursor.pos, 8000);
}

}  // namespace
}  // namespace tavisto
