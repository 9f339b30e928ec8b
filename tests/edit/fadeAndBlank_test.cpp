// Fades and blanks: the processed copy linked in where the audio was, the
// faded samples against the gain computed here from its definition, the audio
// around it untouched, and an undo giving back the original bytes.
#include "edit/fadeInOut.h"
#include "edit/insertBlank.h"
#include "edit/songDelete.h"
#include "songTape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavisto {
namespace {

using test::Bytes;
using test::concat;

// Each byte rate is the sample rate times the block align: 44100 × 4 = 176400, 44100 × 2 = 88200,
// 8000 × 1 = 8000. The tests turn seconds into faded or blank byte counts through these rates.
const WaveFormat kStereo16 = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0, 0};
const WaveFormat kStereo8 = {WAVE_FORMAT_PCM, 2, 44100, 88200, 2, 8, 0, 0};
const WaveFormat kMono8k = {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0, 0};
// The width expectedFade steps by; the gain pair is taken afresh at each multiple of it, so a
// stretch longer than one chunk has a bend in its ramp at each boundary.
constexpr std::size_t kChunk = 524288;

// The fade of a stretch of g bytes, chunk by chunk of the transfer buffer:
// each chunk ramps linearly between the gains of -60 → 0 dB (in) or
// 0 → -60 dB (out) taken at its two ends, sample by sample.
Bytes expectedFade(Bytes audio, bool out, int bits)
{
    // The dB level runs linearly over all g bytes. For a 4-second 16-bit fade out, g = 705600, so
    // the first chunk ends at 524288 / 705600 × -60 ≈ -44.6 dB, a gain near 0.0059.
    const double g = double(audio.size());
    const double a = out ? 0 : -60;
    const double b = out ? -60 : 0;
    for (std::size_t d = 0; d < audio.size(); d += kChunk) {
        const std::size_t t = std::min(kChunk, audio.size() - d);
        const double g0 = std::pow(10.0, (a + (b - a) * double(d) / g) / 20);
        const double g1 = std::pow(10.0, (a + (b - a) * double(d + t) / g) / 20);
        const std::size_t samples = bits == 16 ? t / 2 : t;
        for (std::size_t i = 0; i < samples; ++i) {
            // Within a chunk the gain is linear in amplitude, not in dB, and i / samples never
            // reaches 1, so a chunk's last sample stays just short of g1.
            const double gain = g0 + (g1 - g0) * double(i) / double(samples);
            if (bits == 16) {
                std::int16_t s;
                std::memcpy(&s, &audio[d + 2 * i], 2);
                // Rounds half away from zero, then keeps the value in the signed 16-bit range.
                double v = s * gain + (s >= 0 ? 0.5 : -0.5);
                v = std::trunc(std::clamp(v, -32768.0, 32767.0));
                const auto r = static_cast<std::int16_t>(v);
                std::memcpy(&audio[d + 2 * i], &r, 2);
            } else {
                // Unsigned 8-bit samples centre on 128, so this is (s - 128) × gain + 128: gain
                // 0.5 turns 200 into 164. The result is truncated, not rounded.
                const double v = audio[d + i] * gain - (gain - 1) * 128;
                audio[d + i] = static_cast<unsigned char>(std::trunc(std::clamp(v, 0.0, 255.0)));
            }
        }
    }
    return audio;
}

// Samples agree within one step of rounding.
::testing::AssertionResult closeSamples(const Bytes& want, const Bytes& got, int bits)
{
    if (want.size() != got.size()) {
        return ::testing::AssertionFailure() << "sizes " << want.size() << " and " << got.size();
    }
    // 16-bit data is compared as signed little-endian pairs, 8-bit data byte by byte. The first
    // difference above 1 fails, naming its byte offset.
    const std::size_t step = bits == 16 ? 2 : 1;
    for (std::size_t k = 0; k < want.size(); k += step) {
        int w = want[k];
        int g = got[k];
        if (bits == 16) {
            std::int16_t a, b;
            std::memcpy(&a, &want[k], 2);
            std::memcpy(&b, &got[k], 2);
            w = a;
            g = b;
        }
        if (std::abs(w - g) > 1) {
            return ::testing::AssertionFailure() << "sample at byte " << k << ": " << w << " wanted, " << g << " found";
        }
    }
    return ::testing::AssertionSuccess();
}

Bytes slice(const Bytes& v, std::size_t from, std::size_t n)
{
    return Bytes(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(from + n));
}

class FadeAndBlank : public ::testing::Test {
protected:
    test::TempDir dir;
    test::SongTape t;
    int tapes = 0;

    void record(const WaveFormat& format, const std::vector<std::size_t>& lengths,
                const std::vector<std::pair<int, double>>& marks = {})
    {
        // Dropping the previous tape, its undo and its songs keeps one table case from carrying
        // state into the next. formatOfNew is set first so the new tape is made in that format.
        t.tape.closeTapeFile();
        t.undo.clearUndo();
        t.songs.clear();
        t.formatOfNew = format;
        t.record(dir.file("t" + std::to_string(++tapes) + ".tap"), lengths, marks);
    }
};

TEST_F(FadeAndBlank, FadedSamplesFollowTheChunkwiseGainAndTheRestStaysByteForByte)
{
    struct Case {
        const char* what;
        WaveFormat format;
        bool out;
        int song;  // which of three songs
        int seconds;
    };
    const Case cases[] = {
        {"16-bit fade in of the middle song", kStereo16, false, 1, 4},
        {"16-bit fade out of the middle song", kStereo16, true, 1, 4},
        {"16-bit fade out of the last song, no move", kStereo16, true, 2, 4},
        {"8-bit fade in of the first song", kStereo8, false, 0, 7},
        {"8-bit fade out of the middle song", kStereo8, true, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t bytesPerSec = static_cast<std::size_t>(c.format.nAvgBytesPerSec);
        // At 4 s of 16-bit stereo, g is 705600 bytes; at 7 s of 8-bit stereo, 617400. Both are
        // above 524288.
        const std::size_t g = bytesPerSec * static_cast<std::size_t>(c.seconds);  // bytes faded
        ASSERT_GT(g, kChunk);  // the stretch crosses a chunk boundary
        // Each song is longer than the fade by 12000 bytes or more, and the pair puts a mark 30000
        // bytes into the second song.
        record(c.format, {g + 12000, g + 20000, g + 40000}, {{1, 30000}});
        const auto before = t.state();
        // That mark takes marker index 2, so the third song is selected by its delimiter at index
        // 3.
        t.selectMarkers({c.song == 0 ? 0 : c.song == 1 ? 1 : 3});
        ASSERT_TRUE(fadeInOut(t.w, t.selectedSongs(), c.out, c.seconds));

        const Bytes& original = t.songs[c.song];
        // A fade out covers the song's last g bytes, a fade in its first g.
        const std::size_t from = c.out ? original.size() - g : 0;
        Bytes song = original;
        const Bytes faded = expectedFade(slice(original, from, g), c.out, c.format.wBitsPerSample);
        std::copy(faded.begin(), faded.end(), song.begin() + static_cast<std::ptrdiff_t>(from));

        const Bytes now = t.audio();
        std::size_t songStart = 0;
        for (int k = 0; k < c.song; ++k) {
            songStart += t.songs[k].size();
        }
        // Bytes before and after the stretch must match exactly, faded ones within one rounding
        // step, and the length must stay the same.
        ASSERT_EQ(now.size(), before.audio.size());
        EXPECT_TRUE(std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(songStart + from),
                               before.audio.begin()));
        EXPECT_TRUE(closeSamples(faded, slice(now, songStart + from, g), c.format.wBitsPerSample));
        EXPECT_TRUE(std::equal(now.begin() + static_cast<std::ptrdiff_t>(songStart + from + g), now.end(),
                               before.audio.begin() + static_cast<std::ptrdiff_t>(songStart + from + g)));
        EXPECT_EQ(t.positions(), before.positions);  // the length does not change
        EXPECT_EQ(t.faults(), std::vector<std::string>{});

        // Undo must give back the whole state, bytes included, before the next case starts a new
        // tape.
        t.undo.undo();
        EXPECT_TRUE(t.state() == before);
    }
}

TEST_F(FadeAndBlank, ASongNoLongerThanTheFadeIsRefused)
{
    // At 8000 bytes a second, a 10-second fade is 80000 bytes. The first song is exactly that long
    // and is refused; the second, at 88000, is not.
    record(kMono8k, {80000, 88000});
    const auto before = t.state();
    t.selectMarkers({0});
    EXPECT_FALSE(fadeInOut(t.w, t.selectedSongs(), true, 10));
    EXPECT_TRUE(t.shown("曲が短すぎます。"));
    EXPECT_TRUE(t.state() == before);

    t.selectMarkers({1});
    ASSERT_TRUE(fadeInOut(t.w, t.selectedSongs(), true, 10));
    const Bytes now = t.audio();
    // The second song starts at 80000. Fading out its last 80000 bytes leaves its first 8000, one
    // second, as they were and changes the rest.
    EXPECT_EQ(slice(now, 0, 80000 + 8000), slice(before.audio, 0, 80000 + 8000));  // its first second untouched
    EXPECT_NE(slice(now, 88000, 80000), slice(before.audio, 88000, 80000));
}

TEST_F(FadeAndBlank, BlanksAreSilenceOfWholeFramesThatBelongToTheirSong)
{
    struct Case {
        const char* what;
        WaveFormat format;
        bool atEnd;
        double seconds;
        std::size_t bytes;  // of silence
        unsigned char silence;
    };
    // Blank length is seconds × bytes per second in whole frames: 0.5 × 176400 = 88200. Zero
    // seconds still gives one 4-byte frame, and 1.00006 × 8000 = 8000.48 becomes 8000. 8-bit
    // silence is byte 128, 16-bit silence 0.
    const Case cases[] = {
        {"half a second at the end of song 2", kStereo16, true, 0.5, 88200, 0},
        {"no time at the start of song 2: one frame", kStereo16, false, 0, 4, 0},
        {"8-bit silence at the start of song 2", kStereo8, false, 1, 88200, 128},
        {"a second and a bit, rounded to frames", kMono8k, true, 1.00006, 8000, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Delimiters at 0, 4000 and 10000, with a mark at 5000, 1000 bytes into song 2.
        record(c.format, {4000, 6000, 8000}, {{1, 1000}});
        const auto before = t.state();
        t.selectMarkers({1});
        ASSERT_TRUE(insertBlank(t.w, t.selectedSongs(), c.atEnd, c.seconds));
        const Bytes blank(c.bytes, c.silence);
        // The blank lands after song 2's audio or before it, and every song's own bytes stay as
        // recorded.
        EXPECT_EQ(t.audio(), c.atEnd ? concat({t.songs[0], t.songs[1], blank, t.songs[2]})
                                     : concat({t.songs[0], blank, t.songs[1], t.songs[2]}));
        const double h = double(c.bytes);
        // The song delimiter of song 2 stays; its mark moves at the start;
        // song 3 moves either way.
        EXPECT_EQ(t.positions(), (std::vector<double>{0, 4000, c.atEnd ? 5000 : 5000 + h, 10000 + h}));
        EXPECT_EQ(t.faults(), std::vector<std::string>{});
        t.undo.undo();
        EXPECT_TRUE(t.state() == before);
    }
}

TEST_F(FadeAndBlank, AdpcmReadOnlyAndRecordingTapesAreRefused)
{
    // The ADPCM tag is set on the tape directly. The format is restored before the recording
    // check, and the deck stops before the read-only check, so each refusal has a single cause.
    record(kMono8k, {16000, 16000});
    t.selectMarkers({1});
    const auto before = t.state();
    t.tape.format.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    EXPECT_FALSE(fadeInOut(t.w, t.selectedSongs(), false, 1));
    EXPECT_FALSE(insertBlank(t.w, t.selectedSongs(), false, 1));
    EXPECT_TRUE(t.shown("ADPCMで録音したテープファイルではフェードイン・アウトはサポートされていません。"));
    EXPECT_TRUE(t.shown("ADPCMで録音したテープファイルではブランク挿入はサポートされていません。"));
    t.tape.format = kMono8k;
    t.deck.recording = true;
    t.deck.recordPos = t.tape.getTapeLength();
    EXPECT_FALSE(insertBlank(t.w, t.selectedSongs(), true, 1));
    EXPECT_TRUE(t.shown("録音中は実行できません"));
    t.deck.recording = false;
    t.tape.tapeFileReadOnly = true;
    EXPECT_FALSE(fadeInOut(t.w, t.selectedSongs(), false, 1));
    EXPECT_TRUE(t.shown("このテープファイルは読み取り専用です"));
    EXPECT_TRUE(t.state() == before);
}

TEST_F(FadeAndBlank, ABlockTableRunningFullBeforeTheMoveLeavesTheTapeAsItWas)
{
    // Five gaps a chunk wide, kept apart by short songs, so the faded copy
    // hops from gap to gap and takes a block entry at each.
    const std::size_t gap = kChunk + 4;
    const std::size_t g = 15 * 176400;  // six chunks
    // Chunk-wide songs alternate with 4-byte ones, and the last song is g + 4000 bytes. g = 15 ×
    // 176400 = 2646000 bytes is a little over five chunks, hence six.
    record(kStereo16, {4000, gap, 4, gap, 4, gap, 4, gap, 4, gap, 4, g + 4000});
    // Deletes the songs numbered 9, 7, 5, 3 and 1, highest first; each search keeps the last
    // marker that matches.
    for (int song = 9; song >= 1; song -= 2) {
        int marker = -1;
        for (int i = 0; i < t.tape.numMarkers; ++i) {
            if (t.tape.markers[i].kind == MARKER_SONG && t.tape.markers[i].songNo == song) {
                marker = i;
            }
        }
        t.selectMarkers({marker});
        t.markers.linkMarkers();
        ASSERT_TRUE(deleteSong(t.w, marker, false, false));
    }
    // The deletions only set the tape up, so their undo entries are dropped before the fade is
    // tried.
    t.undo.clearUndo();
    // Exactly the room the fade asks for before it starts, and no more.
    for (double at = 4; t.tape.posList.count + 6 < t.tape.maxBlocks; at += 4) {
        std::int16_t x = -1, y = -1;
        ASSERT_TRUE(t.tape.splitTape(at, x, y));
    }
    const auto before = t.state();
    // Clears earlier messages so only the fade's own is left to check.
    t.port.shown.clear();
    t.selectMarkers({t.markers.lastSongDelimiter});
    EXPECT_FALSE(fadeInOut(t.w, t.selectedSongs(), false, 15));
    EXPECT_TRUE(t.shown("内部エラー：テープファイルが分断されすぎています。これ以上作業できません。"));
    EXPECT_TRUE(t.state() == before);
    EXPECT_EQ(t.faults(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavisto
