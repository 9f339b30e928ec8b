// Endless recording on a small disk of its own: the oldest songs make room,
// and what stays is the newest audio, byte for byte.
#include "edit/songDelete.h"
#include "engine/deck.h"
#include "engine/deckProgram.h"
#include "songTape.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tavisto {
namespace {

// Ten minutes at 8000 bytes a second is 4,800,000 bytes, well over the 3 MiB disk. The recording
// can only finish if the oldest songs are dropped several times along the way.
TEST(EndlessRecording, TenMinutesOnADiskForFourKeepTheNewestAudio)
{
    test::TempDir dir;
    const std::string mnt = dir.file("mnt");
    ::mkdir(mnt.c_str(), 0700);
    // 3 MiB less the 1 MiB margin: about four minutes of 8 kHz 8-bit mono.
    if (::mount("tavisto-test", mnt.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=3m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    }
    // Declared after dir and before t, the guard is destroyed after the tape and before the folder
    // is removed, on every way out, a failed ASSERT included.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};

    test::SongTape t;
    t.settings.endlessEnabled = true;
    t.settings.freeSpaceMarginInBeki = 20;
    ASSERT_TRUE(t.tape.newTapeFile(mnt + "/endless.tap"));
    t.tape.format = {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0, 0};
    t.tape.setBufferBytes(8000);
    // The deck calls this hook when it needs room; its result tells the deck whether a song could
    // be dropped.
    t.deck.onDropOldest = [&] { return dropOldestForEndless(t.w); };

    // A fixed seed gives the same bytes on every run, so the kept audio can be compared with the
    // input's tail.
    const test::Bytes input = test::randomBytes(10 * 60 * 8000, 42);
    t.deck.recording = true;
    // The first song marker starts at 0, and the check at the end expects it to still be at 0
    // after the drops.
    ASSERT_GE(t.markers.insertMarker(MARKER_SONG, 0, false, false, true), 0);
    ASSERT_TRUE(t.tape.beginAppend(8000, APPEND_RECORDING));
    // Each pass appends one second. recordPos follows the tape's length, so the next marker lands
    // at the current end.
    for (std::size_t at = 0; at < input.size(); at += 8000) {
        // A song every 90 seconds, as silence detection would split them.
        if (at > 0 && at % (90 * 8000) == 0) {
            ASSERT_GE(t.markers.insertMarker(MARKER_SONG, t.deck.recordPos, false, false, true), 0);
        }
        ASSERT_TRUE(t.tape.appendBytes(input.data() + at, 8000)) << at;
        t.deck.recordPos = t.tape.getTapeLength();
    }
    t.tape.finishRecordBlock();
    t.deck.recording = false;

    const test::Bytes kept = t.audio();
    // Between 1,440,000 and 2,400,000 bytes, that is three to five minutes, must remain.
    EXPECT_GE(kept.size(), 3u * 60 * 8000);
    EXPECT_LT(kept.size(), 5u * 60 * 8000);
    ASSERT_LE(kept.size(), input.size());
    // The kept bytes must equal the input's tail, so every dropped byte came from the front.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), input.end() - static_cast<std::ptrdiff_t>(kept.size())));
    EXPECT_EQ(t.faults(), std::vector<std::string>{});
    EXPECT_EQ(t.tape.markers[0].pos, 0);
    t.tape.closeTapeFile();
}

TEST(EndlessRecording, ADeckOfTheProgramDropsAtLeastAMinuteOfItsOldestSongs)
{
    test::DeckProgram p(64);
    installEditOperations(p.program);
    DeckView view;
    Deck deck(p.program, p.port, view);
    ASSERT_TRUE(deck.tape.newTapeFile(p.dir.file("d.tap")));
    deck.tape.format = {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0, 0};
    // Three songs of 40 seconds: the first goes whole, the second loses its
    // first 20 seconds, together one minute.
    std::vector<test::Bytes> songs;
    // Each song is 320000 bytes, 40 seconds at 8000 bytes a second, marked at the tape's current
    // end: 0, 320000 and 640000.
    for (int k = 0; k < 3; ++k) {
        const int i = deck.markers.insertMarker(MARKER_SONG, deck.tape.getTapeLength(), false, false, true);
        deck.markers.setComment(i, "S" + std::to_string(k + 1));
        songs.push_back(test::randomBytes(320000, static_cast<unsigned>(k)));
        ASSERT_TRUE(deck.tape.beginAppend(4096, APPEND_TRANSFER));
        ASSERT_TRUE(deck.tape.appendBytes(songs.back().data(), 320000));
        deck.tape.finishRecordBlock();
    }
    ASSERT_TRUE(deck.dropOldestForEndless());

    // The drop removes 480000 bytes: all of S1 and the first 160000 bytes of S2.
    test::Bytes expected(songs[1].begin() + 160000, songs[1].end());
    expected.insert(expected.end(), songs[2].begin(), songs[2].end());
    test::Bytes audio(static_cast<std::size_t>(deck.tape.getTapeLength()));
    TapeLocation cursor = deck.tape.tapePosToBlock(0);
    ASSERT_EQ(deck.tape.readFromFile(cursor, audio.data(), static_cast<std::int32_t>(audio.size())),
              static_cast<std::int32_t>(audio.size()));
    EXPECT_EQ(audio, expected);
    ASSERT_EQ(deck.tape.numMarkers, 2);
    EXPECT_EQ(deck.markers.getComment(0), "S2");
    // S2's remaining part starts at 0, and S3's marker moves from 640000 to 160000.
    EXPECT_EQ(deck.tape.markers[1].pos, 160000);
    EXPECT_EQ(checkTapeInvariants(deck.tape), std::vector<std::string>{});
    deck.tape.closeTapeFile();
}

}  // namespace
}  // namespace tavisto
