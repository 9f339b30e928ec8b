#include "edit/songExtents.h"

#include "encodeFixture.h"

namespace tavisto::test {
namespace {

using SongExtentsTest = EncodeFixture;

// Three recordings re-linked so the tape plays them in another order than the
// file holds them: the snapshot must follow the tape.
TEST_F(SongExtentsTest, ReadsInTapeOrderAcrossBlocksThatTheFileHoldsElsewhere)
{
    newTape_(pcmFormat(8000, 1, 8));
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const std::vector<unsigned char> bytes = pattern(5000, seed);
        record(bytes.data(), bytes.size());
    }
    const int last = tape.timeList.last;
    ASSERT_TRUE(tape.timeList.deleteFromList(last, port));
    ASSERT_TRUE(tape.timeList.addToListHead(last, port));

    struct Case {
        double start, end;
    };
    for (const Case c : {Case{0, 15000}, Case{4999, 10001}, Case{7000, 7001}, Case{12000, 15000}}) {
        SCOPED_TRACE(c.start);
        SongExtents song;
        ASSERT_TRUE(snapshotSong(tape, c.start, c.end, song));
        EXPECT_EQ(song.bytes, c.end - c.start);
        SongReader reader(song);
        ASSERT_TRUE(reader.open());
        std::vector<unsigned char> got(static_cast<std::size_t>(song.bytes) + 10);
        // Odd reads, so a read ends inside a run as well as at its end.
        std::int32_t at = 0;
        for (std::int32_t r; (r = reader.read(got.data() + at, 777)) > 0;) {
            at += r;
        }
        ASSERT_EQ(at, song.bytes);
        std::vector<unsigned char> want(static_cast<std::size_t>(song.bytes));
        TapeLocation cursor = tape.tapePosToBlock(c.start);
        ASSERT_EQ(tape.readFromFile(cursor, want.data(), static_cast<std::int32_t>(want.size())), at);
        got.resize(static_cast<std::size_t>(at));
        EXPECT_EQ(got, want);
    }
}

TEST_F(SongExtentsTest, AStretchPastTheTapesEndGivesWhatTheTapeHolds)
{
    newTape_(pcmFormat(8000, 1, 8));
    const std::vector<unsigned char> bytes = pattern(3000, 1);
    record(bytes.data(), bytes.size());
    SongExtents song;
    ASSERT_TRUE(snapshotSong(tape, 1000, 5000, song));
    EXPECT_EQ(song.requested, 4000);
    EXPECT_EQ(song.bytes, 2000);
}

}  // namespace
}  // namespace tavisto::test
