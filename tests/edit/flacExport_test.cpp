#include "edit/flacExport.h"

#include "base/dateTime.h"
#include "decodedAudio.h"
#include "encodeFixture.h"
#include "songSignal.h"
#include "support/commandRun.h"

#include <cstdio>
#include <cstring>
#include <tuple>

namespace tavisto::test {
namespace {

struct FlacExportBase : EncodeFixture {
    std::string out = dir.file("Song.flac");

    // Records the format's bytes for frames of busy audio; returns them.
    std::vector<std::uint8_t> recordSong(const WaveFormat& f, std::size_t frames)
    {
        newTape_(f);
        const std::vector<std::uint8_t> bytes = tapeBytes(f, busySamples(f.nSamplesPerSec, f.nChannels, frames));
        record(bytes.data(), bytes.size());
        return bytes;
    }

    bool exportAll(ProgressPort& progress = quietProgress(), const std::string& track = "3")
    {
        ExportIo io{tape, port, speech, progress, nullptr, 0, encoder};
        return writeFLACFile(io, 0, tape.getTapeLength(), out, track);
    }

    static std::string bytesOf(const std::vector<std::int16_t>& samples)
    {
        return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    }
};

// Every PCM format a tape can have: rate, bits, channels.
using PcmCase = std::tuple<int, int, int>;

struct FlacOfEveryPcmFormat : FlacExportBase, ::testing::WithParamInterface<PcmCase> {
    WaveFormat format() const
    {
        return pcmFormat(std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam()));
    }
    // An odd count: the last FLAC frame is a short one.
    std::size_t frames() const { return static_cast<std::size_t>(std::get<0>(GetParam()) / 3 + 7); }
};

// Lossless: the decoded samples are the song's, 8-bit ones in the top byte
// of the 16-bit samples FFmpeg's encoder stores (the low byte zero), so
// converting back to 8 bits gives the tape's bytes.
TEST_P(FlacOfEveryPcmFormat, DecodesToTheSongsPcmByteForByte)
{
    const WaveFormat f = format();
    const std::vector<std::uint8_t> bytes = recordSong(f, frames());
    ASSERT_TRUE(exportAll()) << ::testing::PrintToString(texts());
    EXPECT_TRUE(port.shown.empty());
    const DecodedAudio d = decodeAudio(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.codec, "flac");
    EXPECT_EQ(d.sampleRate, f.nSamplesPerSec);
    EXPECT_EQ(d.channels, f.nChannels);
    ASSERT_EQ(d.frames(), frames());
    EXPECT_TRUE(bytesOf(d.samples) == bytesOf(pcm16Of(f, bytes)));
    EXPECT_EQ(outputFiles(), std::vector<std::string>{"Song.flac"});
}

// The reference decoder of the format checks every frame's CRC and the
// stream's MD5 of the audio, and gives the same samples.
TEST_P(FlacOfEveryPcmFormat, TheFlacCommandTestsAndDecodesIt)
{
    if (!programInstalled("flac")) {
        GTEST_SKIP() << "flac is not installed";
    }
    const WaveFormat f = format();
    const std::vector<std::uint8_t> bytes = recordSong(f, frames());
    ASSERT_TRUE(exportAll()) << ::testing::PrintToString(texts());
    const CommandRun test = runCommand("flac -t -s '" + out + "'");
    EXPECT_EQ(test.status, 0) << test.out;
    const std::string raw = dir.file("song.raw");
    const CommandRun decode = runCommand("flac -d -s -f --force-raw-format --endian=little --sign=signed -o '" +
                                         raw + "' '" + out + "'");
    ASSERT_EQ(decode.status, 0) << decode.out;
    EXPECT_TRUE(readFile(raw) == bytesOf(pcm16Of(f, bytes)));
}

INSTANTIATE_TEST_SUITE_P(Tapes, FlacOfEveryPcmFormat,
                         ::testing::Combine(::testing::Values(8000, 11025, 16000, 22050, 32000, 44100, 48000),
                                            ::testing::Values(8, 16), ::testing::Values(1, 2)),
                         [](const ::testing::TestParamInfo<PcmCase>& c) {
                             return std::to_string(std::get<0>(c.param)) + "Hz" +
                                    std::to_string(std::get<1>(c.param)) + "bit" +
                                    (std::get<2>(c.param) == 1 ? "Mono" : "Stereo");
                         });

using FlacExport = FlacExportBase;

TEST_F(FlacExport, AnAdpcmTapeBecomesTheSixteenBitPcmItDecodesTo)
{
    const WaveFormat f = imaAdpcmFormat(22050, 2, 512, 505);
    const std::vector<std::uint8_t> bytes = recordSong(f, 505 * 30);
    ASSERT_EQ(bytes.size(), 512u * 30);
    ASSERT_TRUE(exportAll()) << ::testing::PrintToString(texts());
    const DecodedAudio d = decodeAudio(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.frames(), 505u * 30);
    EXPECT_TRUE(bytesOf(d.samples) == bytesOf(pcm16Of(f, bytes)));
}

// The tags carry the song's whole name, its number, the tape's label and
// the day it was recorded, in UTF-8.
TEST_F(FlacExport, TagsAreVorbisCommentsInUtf8)
{
    recordSong(pcmFormat(44100, 16, 2), 4410);
    const std::string name = "真夜中のコンサート／第二部　ピアノ協奏曲第二十一番ハ長調より　第一楽章アレグロ。";  // 80 bytes in CP932, all a tape holds
    tape.markers[0].kind = MARKER_SONG;
    tape.markers[0].pos = 0;
    tape.markers[0].setCommentText(name);
    tape.numMarkers = 1;
    tape.autoNameLabel = "ラジオ深夜便";
    const DateParts day = splitDate(tape.recordingDateAt(0));
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.year, day.month, day.day);
    ASSERT_EQ(tape.markers[0].commentText(), name);

    ASSERT_TRUE(exportAll(quietProgress(), "7"));
    DecodedAudio d = decodeAudio(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.tags["title"], name);
    EXPECT_EQ(d.tags["track"], "7");  // FFmpeg's name for TRACKNUMBER
    EXPECT_EQ(d.tags["album"], "ラジオ深夜便");
    EXPECT_EQ(d.tags["date"], date);

    if (!programInstalled("metaflac")) {
        GTEST_SKIP() << "metaflac is not installed";
    }
    const CommandRun list = runCommand("metaflac --list --block-type=VORBIS_COMMENT '" + out + "'");
    ASSERT_EQ(list.status, 0) << list.out;
    for (const std::string& c :
         {"TITLE=" + name, std::string("TRACKNUMBER=7"), std::string("ALBUM=ラジオ深夜便"), "DATE=" + std::string(date)}) {
        EXPECT_NE(list.out.find(": " + c + "\n"), std::string::npos) << c << "\n" << list.out;
    }
}

// A tape whose label was never set names the album by its file; an unnamed
// song has no title.
TEST_F(FlacExport, WithoutALabelTheAlbumIsTheTapesName)
{
    recordSong(pcmFormat(8000, 8, 1), 800);
    ASSERT_TRUE(exportAll());
    DecodedAudio d = decodeAudio(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.tags["album"], "t1");
    EXPECT_EQ(d.tags.count("title"), 0u);
    EXPECT_EQ(d.tags["track"], "3");
}

TEST_F(FlacExport, ACancelLeavesNoFile)
{
    recordSong(pcmFormat(44100, 16, 2), 44100 * 4);
    CancellingProgress progress(2);
    EXPECT_FALSE(exportAll(progress));
    EXPECT_EQ(outputFiles(), std::vector<std::string>{});
    EXPECT_EQ(texts(), std::vector<std::string>{"中断されました"});
}

// The smallest and the largest level write the same samples; the options
// choose between them.
TEST_F(FlacExport, EveryCompressionLevelIsLossless)
{
    const std::vector<std::uint8_t> bytes = recordSong(pcmFormat(44100, 16, 2), 44100);
    std::vector<std::uintmax_t> sizes;
    for (int level : {0, 8}) {
        encoder.flacCompressionLevel = level;
        ASSERT_TRUE(exportAll());
        const DecodedAudio d = decodeAudio(out);
        EXPECT_TRUE(bytesOf(d.samples) == bytesOf(pcm16Of(tape.format, bytes))) << level;
        sizes.push_back(readFile(out).size());
    }
    EXPECT_LT(sizes[1], sizes[0]);
}

}  // namespace
}  // namespace tavisto::test
