/*
 * Checks the tape header codec, where buildTapeHeader turns a TapeHeader into bytes and
 * parseTapeHeader reads them back from a MemoryByteSource. sampleHeader fills one known header in
 * two layouts. The version 15 layout sizes its block and marker tables from maxBlocks and
 * maxMarkers, and the version 14 layout uses fixed 257-entry tables. The tests check the built
 * bytes at fixed offsets, round-trip them, then corrupt one field at a time with putInt or
 * putDouble to see each refusal and its message. checkTapeInvariants and the marker comment setter
 * are checked directly on in-memory values.
 */
#include "base/ansiText.h"
#include "support/recordingMessagePort.h"
#include "tape/tapeCheck.h"
#include "tape/tapeHeader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tavisto {
namespace {

// Fills every table enough that each shows up at a known offset: blocks 0, 1 and 2 in posList, a
// timeList of 1 then 0, and a freeList of 1, 0, 2. The extended form has limits of 10 and the
// other form 256. Each table gets maxBlocks + 1 or maxMarkers + 1 entries, so the entry at the
// limit index exists and is built too.
TapeHeader sampleHeader(bool extended)
{
    TapeHeader h;
    h.extendedFormat = extended;
    h.version = extended ? 15 : 14;
    h.maxBlocks = extended ? 10 : 256;
    h.maxMarkers = extended ? 10 : 256;
    // For the extended layout with 10 and 10 this is 2604; the non-extended form gives 40960, as
    // RoundTripsAreByteExact expects.
    h.dataOffset = computeDataOffset(extended, h.maxBlocks, h.maxMarkers);
    h.autoNameLabel = "ラベル";
    h.playPosition = 123;
    h.blocks.assign(static_cast<std::size_t>(h.maxBlocks) + 1, TapeBlock{});
    // Blocks lie end to end: block 1 starts at dataOffset + 1000, where block 0's 1000 bytes end,
    // and block 2 at + 1500, after block 1's 500.
    h.blocks[0] = {double(h.dataOffset), 1000, 1000, 45000.5};
    h.blocks[1] = {double(h.dataOffset) + 1000, 500, 200, 45001.25};
    h.blocks[2] = {double(h.dataOffset) + 1500, 0, 0, 0};
    h.blocks[5].size = 77;  // an unused entry keeps its bytes
    test::RecordingMessagePort port;
    // Each list's links must cover every block index before addToListTail can link one in.
    for (BlockList* l : {&h.posList, &h.timeList, &h.freeList}) {
        l->resize(h.maxBlocks + 1);
    }
    for (int b : {0, 1, 2}) {
        h.posList.addToListTail(b, port);
    }
    h.timeList.addToListTail(1, port);
    h.timeList.addToListTail(0, port);
    // The freeList runs from most spare bytes down: block 1 has 500 − 200 = 300, blocks 0 and 2
    // have none; CheckReportsEveryBrokenInvariant breaks this order on purpose.
    for (int b : {1, 0, 2}) {
        h.freeList.addToListTail(b, port);
    }
    h.markers.assign(static_cast<std::size_t>(h.maxMarkers) + 1, Marker{});
    h.numMarkers = 2;
    h.markers[0].kind = MARKER_SONG;
    h.markers[0].setCommentText("最初の曲");
    h.markers[0].inPlayList = true;
    h.markers[1].kind = MARKER_MARK;
    h.markers[1].pos = 700;
    h.markers[1].setCommentText("abc");
    h.markers[1].songNo = 3;
    return h;
}

// Reads n bytes at `at` as a little-endian integer, feeding the highest byte into the accumulator
// first. b.at throws on a read past the end, so a short buffer fails the test rather than reading
// stray memory.
std::int64_t intAt(const std::vector<std::uint8_t>& b, std::size_t at, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    }
    // Narrowing to int16_t or int32_t sign-extends, so 0xFFFF in a 2-byte field reads as -1, as
    // the -1 entries in the field tables expect.
    return n == 2 ? std::int16_t(v) : n == 4 ? std::int32_t(v) : std::int64_t(v);
}

// Reuses intAt for the eight bytes, then copies the bit pattern into a double with memcpy instead
// of casting between pointer types.
double doubleAt(const std::vector<std::uint8_t>& b, std::size_t at)
{
    const std::uint64_t v = static_cast<std::uint64_t>(intAt(b, at, 8));
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// Writes the low n bytes of v, least significant first, the inverse of intAt; -1 becomes n bytes
// of 0xFF.
void putInt(std::vector<std::uint8_t>& b, std::size_t at, std::int64_t v, int n)
{
    for (int i = 0; i < n; ++i) {
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
    }
}

void putDouble(std::vector<std::uint8_t>& b, std::size_t at, double d)
{
    std::int64_t v;
    std::memcpy(&v, &d, 8);
    putInt(b, at, v, 8);
}

// Lets each test parse a byte vector as it would a file; an empty vector gives a source of size
// zero.
bool parse(const std::vector<std::uint8_t>& bytes, TapeHeader& h, std::string& message)
{
    MemoryByteSource in(bytes.data(), bytes.size());
    return parseTapeHeader(in, h, message);
}

TEST(TapeHeader, Version15IsLaidOutFieldByField)
{
    const std::vector<std::uint8_t> b = buildTapeHeader(sampleHeader(true));
    // M = K = 10: header 338 + 50 M + 108 K bytes, data from 108 K + 50 M + 1024.
    ASSERT_EQ(b.size(), 1918u);
    EXPECT_EQ(computeDataOffset(true, 10, 10), 2604);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 16), std::string("Tavisto\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 32), std::string("Xalvotrine\0\0\0\0\0\0", 16));
    const std::string label = toAnsi("ラベル");
    EXPECT_EQ(std::string(b.begin() + 34, b.begin() + 34 + long(label.size())), label);
    EXPECT_EQ(b[34 + label.size()], 0);
    // Byte 97 is the last of the 64-byte label field at 34..97 and stays NUL even though the label
    // is shorter.
    EXPECT_EQ(b[97], 0);
    struct Field {
        std::size_t at;
        int bytes;
        std::int64_t value;
    };
    // v15 offsets: version at 32, and the 16-byte format record at 98 (tag, 2 channels, 44100 Hz,
    // 176400 = 44100 × 4 bytes per second, block align 4, 16 bits). maxBlocks is at 126 and the 11
    // blocks of 32 bytes start at 128. posList's first, last and count are at 480, then a
    // descriptor (1 dimension, 11 elements, lower bound 0) and 6-byte links from 496. timeList is
    // at 562, freeList at 644, maxMarkers and numMarkers at 726 and 728, and 108-byte markers from
    // 730.
    const Field fields[] = {
        {32, 2, 15},        {98, 2, 1},      {100, 2, 2},  {102, 4, 44100}, {106, 4, 176400}, {110, 2, 4},
        {112, 2, 16},       {126, 2, 10},    {480, 2, 0},  {482, 2, 2},     {484, 2, 3},      {486, 2, 1},
        {488, 4, 11},       {492, 4, 0},     {496, 2, -1}, {498, 2, 1},     {500, 2, -1},     {562, 2, 1},
        {564, 2, 0},        {644, 2, 1},     {646, 2, 2},  {726, 2, 10},    {728, 2, 2},      {730, 2, 0},
        {820, 2, -1},       {838, 2, 1},     {838 + 104, 2, 3},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(intAt(b, f.at, f.bytes), f.value) << "offset " << f.at;
    }
    // Each 32-byte block entry holds fileOffset, size, used and startDate as consecutive doubles,
    // so block 1 starts at 160.
    EXPECT_EQ(doubleAt(b, 118), 123);
    EXPECT_EQ(doubleAt(b, 128), 2604);        // block 0 fileOffset
    EXPECT_EQ(doubleAt(b, 128 + 24), 45000.5);  // block 0 startDate
    EXPECT_EQ(doubleAt(b, 160 + 16), 200);    // block 1 used
    EXPECT_EQ(doubleAt(b, 840), 700);         // marker 1 pos
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[740])), toAnsi("最初の曲"));
}

// Version 14 has no maxBlocks, maxMarkers or descriptor fields. Its 257 blocks run from 126 to
// 8350, each list's links follow its three shorts directly (8356, 9904, 11452), and markers start
// at 12996, ending at 40752.
TEST(TapeHeader, Version14HasFixedTablesWithEntry256Zeroed)
{
    TapeHeader h = sampleHeader(false);
    // Entry 256 gets nonzero values so the final loop can show that the builder writes zeros there
    // instead.
    h.blocks[256] = {1, 2, 3, 4};
    h.posList.links[256].prev = 7;
    h.markers[256].kind = 5;
    const std::vector<std::uint8_t> b = buildTapeHeader(h);
    ASSERT_EQ(b.size(), 40752u);
    EXPECT_EQ(intAt(b, 32, 2), 14);
    // With no maxBlocks field, block 0's fileOffset comes first, holding the v14 data offset.
    EXPECT_EQ(doubleAt(b, 126), 40960);
    EXPECT_EQ(intAt(b, 8350, 2), 0);      // posList first
    EXPECT_EQ(intAt(b, 8354, 2), 3);      // posList count
    EXPECT_EQ(intAt(b, 8356 + 2, 2), 1);  // link 0 next, no array descriptor before it
    EXPECT_EQ(intAt(b, 9898, 2), 1);      // timeList first
    EXPECT_EQ(intAt(b, 11446, 2), 1);     // freeList first
    EXPECT_EQ(intAt(b, 12994, 2), 2);     // numMarkers
    EXPECT_EQ(doubleAt(b, 12996 + 108 + 2), 700);
    for (std::size_t at : {std::size_t(126 + 32 * 256), std::size_t(8356 + 6 * 256), std::size_t(12996 + 108 * 256)}) {
        EXPECT_EQ(intAt(b, at, 2), 0) << at;
    }
}

// Rebuilding from the parsed header must give the same bytes, so every kept field must survive in
// TapeHeader, down to unused block 5's size.
TEST(TapeHeader, RoundTripsAreByteExact)
{
    for (bool extended : {true, false}) {
        const std::vector<std::uint8_t> first = buildTapeHeader(sampleHeader(extended));
        TapeHeader h;
        std::string message;
        ASSERT_TRUE(parse(first, h, message)) << message;
        EXPECT_EQ(h.version, extended ? 15 : 14);
        EXPECT_EQ(h.extendedFormat, extended);
        EXPECT_EQ(h.autoNameLabel, "ラベル");
        EXPECT_EQ(h.dataOffset, extended ? 2604 : 40960);
        EXPECT_EQ(h.markers[0].commentText(), "最初の曲");
        EXPECT_TRUE(h.markers[0].inPlayList);
        EXPECT_EQ(h.blocks[5].size, 77);
        EXPECT_EQ(h.timeList.members(), (std::vector<std::int16_t>{1, 0}));
        EXPECT_EQ(buildTapeHeader(h), first);
    }
}

// Version 13 lacks the 64-byte label field at 34..97. Erasing those bytes and setting the version
// makes a v13 image whose later fields all sit 64 bytes earlier.
TEST(TapeHeader, Version13KeepsTheWindowLabelAndIsWrittenAsVersion14)
{
    std::vector<std::uint8_t> b = buildTapeHeader(sampleHeader(false));
    b.erase(b.begin() + 34, b.begin() + 98);
    putInt(b, 32, 13, 2);
    ASSERT_EQ(b.size(), 40688u);
    TapeHeader h;
    // The label set before parsing must survive, since a v13 file has none of its own.
    h.autoNameLabel = "前のラベル";
    std::string message;
    ASSERT_TRUE(parse(b, h, message)) << message;
    EXPECT_EQ(h.version, 13);
    EXPECT_FALSE(h.extendedFormat);
    EXPECT_EQ(h.autoNameLabel, "前のラベル");
    EXPECT_EQ(h.dataOffset, 40960);
    EXPECT_EQ(h.markers[1].pos, 700);
    EXPECT_EQ(h.blocks[1].used, 200);
    const std::vector<std::uint8_t> written = buildTapeHeader(h);
    EXPECT_EQ(written.size(), 40752u);  // 64 bytes longer, still below 40960
    EXPECT_EQ(intAt(written, 32, 2), 14);
}

// Each case changes one 2-byte field of a good v15 image. Signature mismatches and empty input
// share the not-a-tape message, while versions 16, 12 and -1 get version messages.
TEST(TapeHeader, ForeignAndFutureFilesAreRefusedWithTheirMessages)
{
    const std::vector<std::uint8_t> good = buildTapeHeader(sampleHeader(true));
    const std::string notTape = "このファイルはテープファイルではありません。";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // Copies the good image and puts a 2-byte value at `at`, so each case differs from it in one
    // field only.
    auto with = [&](std::size_t at, std::int64_t v) {
        std::vector<std::uint8_t> b = good;
        putInt(b, at, v, 2);
        return b;
    };
    const Case cases[] = {
        {"first signature", with(0, 'X'), notTape},
        {"second signature differs", with(16, 'Y'), notTape},
        {"empty file", {}, notTape},
        {"version 16", with(32, 16),
         "テープファイルのバージョンが新しいためこのソフトでは読めません。 最新バージョンのソフトを入手してください。"},
        {"version 12", with(32, 12), "テープファイルのバージョンが古いためこのソフトでは読めません。"},
        {"version -1", with(32, -1), "テープファイルのバージョンが古いためこのソフトでは読めません。"},
    };
    for (const Case& c : cases) {
        TapeHeader h;
        std::string message;
        EXPECT_FALSE(parse(c.bytes, h, message)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST(TapeHeader, DamagedTablesAreRefusedSayingWhatIsWrong)
{
    const std::vector<std::uint8_t> good = buildTapeHeader(sampleHeader(true));
    struct Case {
        const char* what;
        std::size_t at;
        int bytes;  // 8: a double
        double value;
    };
    // 488 is the descriptor's element count, which must be 11 here. 496 + 2 × 6 + 2 is posList
    // link 2's next, pointed back to 0 to close a cycle. 160 moves block 1 away from block 0's end
    // at 3604. 168 is block 1's size, 144 is block 0's used (size 1000), and 200 is block 2's
    // size. 644 + 16 + 6 × 2 + 2 is freeList link 2's next.
    const Case cases[] = {
        {"maxBlocks below 10", 126, 2, 9},
        {"maxBlocks negative", 126, 2, -5},
        {"descriptor element count", 488, 4, 12},
        {"descriptor dimensions", 486, 2, 2},
        {"descriptor lower bound", 492, 4, 1},
        {"list head outside the table", 480, 2, 11},
        {"cycle in the links", 496 + 2 * 6 + 2, 2, 0},
        {"count disagrees with the links", 484, 2, 4},
        {"maxMarkers below 10", 726, 2, 5},
        {"numMarkers above maxMarkers", 728, 2, 11},
        {"numMarkers negative", 728, 2, -1},
        {"gap between blocks", 160, 8, 9999},
        {"size not a number", 168, 8, NAN},
        {"used above size", 144, 8, 5000},
        {"size beyond any file", 200, 8, 1e300},
        {"freeList member not in posList", 644 + 16 + 6 * 2 + 2, 2, 5},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good;
        if (c.bytes == 8) {
            putDouble(b, c.at, c.value);
        } else {
            putInt(b, c.at, static_cast<std::int64_t>(c.value), c.bytes);
        }
        TapeHeader h;
        std::string message;
        EXPECT_FALSE(parse(b, h, message)) << c.what;
        EXPECT_EQ(message.rfind(TAPE_DAMAGED, 0), 0u) << c.what << ": " << message;
        EXPECT_GT(message.size(), std::strlen(TAPE_DAMAGED) + 4) << c.what;  // says what is wrong
    }
    // Cuts fall inside the version field, inside maxBlocks, inside the timeList links, and one
    // byte short of 1918; each must be called truncated rather than parsed.
    for (std::size_t cut : {std::size_t(33), std::size_t(127), std::size_t(600), std::size_t(1917)}) {
        const std::vector<std::uint8_t> b(good.begin(), good.begin() + long(cut));
        TapeHeader h;
        std::string message;
        EXPECT_FALSE(parse(b, h, message)) << cut;
        EXPECT_NE(message.find("ヘッダが途中で切れています"), std::string::npos) << cut;
    }
}

// The 80-byte field holds at most 79 bytes of text and a NUL; the character that would start at
// byte 79 is dropped whole, not split.
TEST(TapeHeader, CommentsAreCutToEightyBytesWithoutSplittingACharacter)
{
    Marker m;
    m.setCommentText(std::string(79, 'a') + "漢字");
    EXPECT_EQ(m.commentText(), std::string(79, 'a'));
    EXPECT_EQ(m.comment[79], 0);
    m.setCommentText("x");
    EXPECT_EQ(m.commentText(), "x");
    EXPECT_EQ(m.comment[1], 0);  // the rest is NUL-padded, not left over
}

// checkTapeInvariants returns one message per broken rule, and each is found here by a piece of
// its text.
TEST(TapeHeader, CheckReportsEveryBrokenInvariant)
{
    TapeHeader h = sampleHeader(true);
    // sampleHeader's freeList holds 1, 0, 2 with spares 300, 0, 0: sound.
    EXPECT_TRUE(checkTapeInvariants(h).empty());
    test::RecordingMessagePort port;
    // Moving block 1, with 300 spare bytes, behind block 2 leaves the order 0, 2, 1 with spares 0,
    // 0, 300.
    h.freeList.deleteFromList(1, port);
    h.freeList.addToListTail(1, port);  // spare order broken
    h.markers[0].pos = 900;             // after marker 1
    h.markers[1].kind = 4;
    h.numMarkers = 3;
    h.markers[2].pos = 1e9;  // beyond the tape
    const std::vector<std::string> v = checkTapeInvariants(h);
    auto has = [&](const char* text) {
        for (const std::string& s : v) {
            if (s.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has("more spare bytes"));
    EXPECT_TRUE(has("before the marker ahead"));
    EXPECT_TRUE(has("neither song"));
    EXPECT_TRUE(has("outside the tape"));
    // An append run's block is the one posList member freeList may lack.
    h = sampleHeader(true);
    h.freeList.deleteFromList(2, port);
    EXPECT_EQ(checkTapeInvariants(h).size(), 1u);
    // The second argument names the append run's block, so its absence from freeList is no longer
    // reported.
    EXPECT_TRUE(checkTapeInvariants(h, 2).empty());
}

}  // namespace
}  // namespace tavisto
