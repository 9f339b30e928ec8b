/*
 * Tests WMA export from a tape. The fixture records PCM onto a tape, exportAll sets the encoder's
 * bit rate and runs writeWMAFile over the whole tape, and the file is decoded back to check its
 * codec, rate, channels, bit rate, track tag and how closely its audio matches. Further cases
 * cover the table of offered bit rates, how the smallest choices pick a rate, tape formats that
 * are refused, cancelling, and an output folder that cannot be opened. The last case drives the
 * encoder's own calls directly, feeding it blocks of odd sizes.
 */
#include "edit/wmaExport.h"

#include "base/lib.h"
#include "decodedAudio.h"
#include "encodeFixture.h"
#include "native/wmaEncoder.h"

#include <unistd.h>

#include <algorithm>

namespace tavisto::test {
namespace {

struct WmaExport : EncodeFixture {
    // Each test writes here unless it sets another path. The looping tests unlink it between
    // cases, so every case decodes only its own file.
    std::string out = dir.file("Song.wma");

    // The bit rate reaches writeWMAFile only through the encoder field, which is set before
    // ExportIo is built. The export always spans the whole tape, from 0 to its length, and track
    // becomes the file's track tag.
    bool exportAll(std::int32_t kbps, ProgressPort& progress = quietProgress(), const std::string& track = "3")
    {
        encoder.wmaBitRate = kbps;
        ExportIo io{tape, port, speech, progress, nullptr, 0, encoder};
        return writeWMAFile(io, 0, tape.getTapeLength(), out, track);
    }
};

TEST_F(WmaExport, AToneDecodesToTheSongWithItsTrackNumber)
{
    newTape_(pcmFormat(44100, 16, 2));
    // One second plus 333 frames, so the song's length is not a round number of frames.
    const std::size_t frames = 44100 + 333;
    const std::vector<std::int16_t> samples = tone(44100, 2, frames);
    record(samples);
    ASSERT_TRUE(exportAll(128)) << ::testing::PrintToString(texts());
    EXPECT_TRUE(port.shown.empty());
    const DecodedAudio d = decodeAudio(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.codec, "wmav2");
    EXPECT_EQ(d.sampleRate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.tags.at("track"), "3");
    // The attribute name is written in the file as wide characters, with a zero byte after each
    // letter: 14 letters make 28 bytes.
    EXPECT_NE(readFile(out).find(std::string("W\0M\0/\0T\0r\0a\0c\0k\0N\0u\0m\0b\0e\0r\0", 28)), std::string::npos);
    // The decoded length may run past the recorded frames by up to 2048, but it must not fall
    // short of them.
    EXPECT_GE(d.frames(), frames);
    EXPECT_LE(d.frames(), frames + 2048);
    for (int c = 0; c < 2; ++c) {
        EXPECT_GT(bestCorrelation(channelOf(samples, 2, c), channelOf(d.samples, 2, c), 2048), 0.95) << c;
    }
}

// Six bit rates are offered; the encoder writes nothing below 24 kbps, so the
// two smallest become mono 24 kbps at a lower rate. Any other value is 128.
TEST_F(WmaExport, EachOfferedBitRateWritesItsStream)
{
    struct Case {
        std::int32_t kbps;
        int rate, channels;
        std::int64_t bitRate;
    };
    // At 6 and 20 kbps the stream becomes 24000 b/s mono, at 8 kHz and 16 kHz respectively from
    // this 44.1 kHz tape. The value 100 is not offered, so it gives 128000 b/s.
    const Case cases[] = {{6, 8000, 1, 24000},     {20, 16000, 1, 24000}, {32, 44100, 2, 32000},
                          {64, 44100, 2, 64000},   {96, 44100, 2, 96000}, {128, 44100, 2, 128000},
                          {100, 44100, 2, 128000}};
    newTape_(pcmFormat(44100, 16, 2));
    // Half a second at 44.1 kHz, so every case expects a length of 0.5 s.
    const std::size_t frames = 22050;
    const std::vector<std::int16_t> samples = tone(44100, 2, frames);
    record(samples);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kbps);
        ASSERT_TRUE(exportAll(c.kbps)) << ::testing::PrintToString(texts());
        const DecodedAudio d = decodeAudio(out);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.sampleRate, c.rate);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.bitRate, c.bitRate);
        // The song's length at the file's rate, within a frame and the resampler's delay.
        const double seconds = static_cast<double>(d.frames()) / d.sampleRate;
        // The tolerance is one 2048-frame block at the file's rate plus 10 ms. At 8 kHz that is
        // 0.256 + 0.01 = 0.266 s, and at 44.1 kHz it is about 0.056 s.
        EXPECT_NEAR(seconds, 0.5, 2048.0 / d.sampleRate + 0.01);
        ::unlink(out.c_str());
    }
}

// The two smallest choices lower the rate to 8 or 16 kHz but never raise
// it: a bigger file would gain nothing.
TEST_F(WmaExport, TheSmallestChoicesNeverRaiseTheTapesRate)
{
    struct Case {
        std::int32_t kbps;
        int tapeRate, rate;
    };
    // At 20 kbps, an 11025 Hz tape drops to 8000 instead of rising to 16000, while a 22050 Hz tape
    // drops to 16000. At 6 kbps the target is 8000 in every case.
    const Case cases[] = {{20, 8000, 8000}, {20, 11025, 8000}, {20, 16000, 16000}, {20, 22050, 16000},
                          {6, 8000, 8000},  {6, 11025, 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kbps) + " kbps from " + std::to_string(c.tapeRate));
        // Each case needs a fresh tape in its own format, so the previous tape file is closed
        // first.
        tape.closeTapeFile();
        newTape_(pcmFormat(c.tapeRate, 16, 1));
        record(tone(c.tapeRate, 1, static_cast<std::size_t>(c.tapeRate / 2)));
        ASSERT_TRUE(exportAll(c.kbps)) << ::testing::PrintToString(texts());
        const DecodedAudio d = decodeAudio(out);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.sampleRate, c.rate);
        EXPECT_EQ(d.bitRate, 24000);
        ::unlink(out.c_str());
    }
}

TEST_F(WmaExport, FormatsTheEncoderCannotTakeAreRefusedWithoutAFile)
{
    struct Case {
        const char* what;
        WaveFormat format;
    };
    // An IMA ADPCM format with 512-byte blocks of 1017 samples, a format the encoder is expected
    // to refuse.
    const WaveFormat adpcm = imaAdpcmFormat(22050, 1, 512, 1017);
    for (const Case& c : {Case{"8-bit", pcmFormat(22050, 8, 1)}, Case{"ADPCM", adpcm}}) {
        SCOPED_TRACE(c.what);
        tape.closeTapeFile();
        newTape_(c.format);
        // 128 is the midpoint of 8-bit PCM, so the 8-bit tape records silence. The same bytes
        // serve as filler for the ADPCM tape.
        const std::vector<unsigned char> bytes(4096, 128);
        record(bytes.data(), bytes.size());
        port.shown.clear();
        EXPECT_FALSE(exportAll(64));
        ASSERT_EQ(port.shown.size(), 1u);
        EXPECT_EQ(port.shown[0].text, "このテープファイルフォーマットからこのWMAフォーマットへは変換出来ません");
        // The refusal is shown as a system message and is the only message, and no output file is
        // left behind.
        EXPECT_TRUE(port.shown[0].system);
        EXPECT_EQ(outputFiles(), std::vector<std::string>{});
    }
}

TEST_F(WmaExport, ACancelLeavesNoFile)
{
    newTape_(pcmFormat(44100, 16, 2));
    record(tone(44100, 2, 44100 * 4));
    CancellingProgress progress(2);
    EXPECT_FALSE(exportAll(64, progress));
    EXPECT_EQ(outputFiles(), std::vector<std::string>{});
    EXPECT_EQ(texts(), std::vector<std::string>{"中断されました"});
}

TEST_F(WmaExport, AnUnwritableFolderIsReportedWithFfmpegsErrorName)
{
    newTape_(pcmFormat(44100, 16, 2));
    record(tone(44100, 2, 4410));
    // The output's folder does not exist, so opening the file fails before any audio is encoded.
    out = dir.file("missing/Song.wma");
    EXPECT_FALSE(exportAll(64));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "avio_open error 0xfffffffe : No such file or directory");
}

// The encoder's clock is the PCM handed in: blocks that end inside a sample
// frame are joined with the next one, and the file holds every frame given.
TEST(WmaEncoder, BlocksNeedNotEndOnASampleFrame)
{
    TempDir dir;
    const std::string path = dir.file("a.wma");
    const std::vector<std::int16_t> samples = tone(16000, 2, 16000);
    // Opens the encoder for stereo, 16 kHz, 16-bit input at 32 kbps with track "12". Each call
    // returns 0 on success.
    ASSERT_EQ(WMAInitEncoder(2, 16000, 16, path.c_str(), 32, "12"), 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    const std::size_t total = samples.size() * 2;
    // 333 bytes is not a multiple of the 4-byte stereo frame, so most calls end partway through a
    // frame. The last call takes whatever bytes remain.
    for (std::size_t at = 0; at < total; at += 333) {
        ASSERT_EQ(WMAWriteSamples(bytes + at, static_cast<std::int32_t>(std::min<std::size_t>(333, total - at))), 0);
    }
    ASSERT_EQ(WMACloseEncoder(), 0);
    const DecodedAudio d = decodeAudio(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.tags.at("track"), "12");
    EXPECT_GE(d.frames(), 16000u);
    EXPECT_LE(d.frames(), 16000u + 2048u);
    // Only channel 1 is compared, with 1024 passed as bestCorrelation's shift allowance.
    EXPECT_GT(bestCorrelation(channelOf(samples, 2, 1), channelOf(d.samples, 2, 1), 1024), 0.9);
}

}  // namespace
}  // namespace tavisto::test
