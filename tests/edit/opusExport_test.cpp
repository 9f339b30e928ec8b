#include "edit/opusExport.h"

#include "decodedAudio.h"
#include "encodeFixture.h"
#include "songSignal.h"
#include "support/commandRun.h"

#include <cmath>

namespace tavisto::test {
namespace {

constexpr std::size_t kOpusFrame = 960;  // 20 ms at 48 kHz

struct OpusExportBase : EncodeFixture {
    std::string out = dir.file("Song.opus");
    std::vector<std::int16_t> song;  // the song as 16-bit PCM at the tape's rate

    // Records one second and a bit of the two tones in format f.
    void recordTones(const WaveFormat& f)
    {
        newTape_(f);
        std::size_t frames = static_cast<std::size_t>(f.nSamplesPerSec) + 123;
        if (f.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
            frames -= frames % static_cast<std::size_t>(f.wSamplesPerBlock);
        }
        const std::vector<std::uint8_t> bytes = tapeBytes(f, tone(f.nSamplesPerSec, f.nChannels, frames, 8000));
        record(bytes.data(), bytes.size());
        song = pcm16Of(f, bytes);
    }

    bool exportAll(ProgressPort& progress = quietProgress(), const std::string& track = "3")
    {
        ExportIo io{tape, port, speech, progress, nullptr, 0, encoder};
        return writeOpusFile(io, 0, tape.getTapeLength(), out, track);
    }

    // The song's length at Opus's 48 kHz.
    double songFramesAt48k() const
    {
        return static_cast<double>(song.size()) / tape.format.nChannels * 48000.0 / tape.format.nSamplesPerSec;
    }
};

// Frequency from the rising zero crossings between 0.1 s and the last 0.1 s
// (the codec's start and end are left out), interpolated between samples.
double frequencyOf(const std::vector<double>& x, int rate)
{
    const std::size_t from = static_cast<std::size_t>(rate / 10);
    const std::size_t to = x.size() - static_cast<std::size_t>(rate / 10);
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from; i + 1 < to; ++i) {
        if (x[i] < 0 && x[i + 1] >= 0) {
            const double at = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
            if (first < 0) {
                first = at;
            }
            last = at;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
}

// Root mean square over the same stretch, in dB against full scale.
double levelOf(const std::vector<double>& x, int rate)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = static_cast<std::size_t>(rate / 10); i + static_cast<std::size_t>(rate / 10) < x.size(); ++i) {
        sum += x[i] * x[i];
        ++n;
    }
    return 10 * std::log10(sum / static_cast<double>(n) / (32768.0 * 32768.0));
}

struct OpusOfEveryTape : OpusExportBase, ::testing::WithParamInterface<WaveFormat> {};

// Pre-skip and the last page's position trim the decoded file to the song's
// length (within the one 20 ms frame a decoder may round to); the tones keep
// their pitch (0.5 %) and level (1 dB: a lossy codec at the default rate).
TEST_P(OpusOfEveryTape, DecodesAsLongAsTheSongWithItsTones)
{
    const WaveFormat& f = GetParam();
    recordTones(f);
    ASSERT_TRUE(exportAll()) << ::testing::PrintToString(texts());
    EXPECT_TRUE(port.shown.empty());
    const DecodedAudio d = decodeAudio(out);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.codec, "opus");
    EXPECT_EQ(d.sampleRate, 48000);
    ASSERT_EQ(d.channels, f.nChannels);
    EXPECT_NEAR(static_cast<double>(d.frames()), songFramesAt48k(), kOpusFrame);
    for (int c = 0; c < f.nChannels; ++c) {
        SCOPED_TRACE(c);
        const std::vector<double> decoded = channelOf(d.samples, d.channels, c);
        const std::vector<double> original = channelOf(song, f.nChannels, c);
        const double hz = c == 0 ? 440 : 660;
        EXPECT_NEAR(frequencyOf(decoded, 48000), hz, hz * 0.005);
        EXPECT_NEAR(levelOf(decoded, 48000), levelOf(original, f.nSamplesPerSec), 1.0);
    }
}

std::vector<WaveFormat> everyTape()
{
    std::vector<WaveFormat> v;
    for (int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000}) {
        v.push_back(pcmFormat(rate, 16, 2));
    }
    v.push_back(pcmFormat(44100, 16, 1));
    v.push_back(pcmFormat(22050, 8, 1));
    v.push_back(imaAdpcmFormat(44100, 2, 512, 505));
    return v;
}

INSTANTIATE_TEST_SUITE_P(Tapes, OpusOfEveryTape, ::testing::ValuesIn(everyTape()),
                         [](const ::testing::TestParamInfo<WaveFormat>& c) {
                             const WaveFormat& f = c.param;
                             return std::string(f.wFormatTag == WAVE_FORMAT_PCM ? "Pcm" : "Adpcm") +
                                    std::to_string(f.nSamplesPerSec) + "Hz" +
                                    (f.wFormatTag == WAVE_FORMAT_PCM ? std::to_string(f.wBitsPerSample) + "bit" : "") +
                                    (f.nChannels == 1 ? "Mono" : "Stereo");
                         });

using OpusExport = OpusExportBase;

// opusinfo checks the Ogg pages and the Opus headers; opusdec, the
// reference decoder, gives the song's length too.
TEST_F(OpusExport, TheOpusToolsAcceptItAndDecodeItsLength)
{
    if (!programInstalled("opusinfo") || !programInstalled("opusdec")) {
        GTEST_SKIP() << "opus-tools is not installed";
    }
    for (const WaveFormat& f : {pcmFormat(44100, 16, 2), pcmFormat(22050, 8, 1)}) {
        SCOPED_TRACE(f.nSamplesPerSec);
        tape.closeTapeFile();
        recordTones(f);
        ASSERT_TRUE(exportAll()) << ::testing::PrintToString(texts());
        const CommandRun info = runCommand("opusinfo '" + out + "'");
        EXPECT_EQ(info.status, 0) << info.out;
        EXPECT_EQ(info.out.find("WARNING"), std::string::npos) << info.out;
        EXPECT_EQ(info.out.find("ERROR"), std::string::npos) << info.out;
        const std::string wav = dir.file("decoded.wav");
        const CommandRun dec = runCommand("opusdec --quiet '" + out + "' '" + wav + "'");
        ASSERT_EQ(dec.status, 0) << dec.out;
        const DecodedAudio d = decodeAudio(wav);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.sampleRate, 48000);
        EXPECT_NEAR(static_cast<double>(d.frames()), songFramesAt48k(), kOpusFrame);
    }
}

TEST_F(OpusExport, FfprobeShowsTheTags)
{
    if (!programInstalled("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    recordTones(pcmFormat(32000, 16, 2));
    tape.markers[0].kind = MARKER_SONG;
    tape.markers[0].pos = 0;
    tape.markers[0].setCommentText("夜の歌/第1部");
    tape.numMarkers = 1;
    tape.autoNameLabel = "FM東京";
    ASSERT_TRUE(exportAll(quietProgress(), "12"));
    const CommandRun probe =
        runCommand("ffprobe -v error -show_entries stream_tags:format_tags -of default=noprint_wrappers=1 '" + out + "'");
    ASSERT_EQ(probe.status, 0) << probe.out;
    // ffprobe names TRACKNUMBER by FFmpeg's generic "track"; the file holds the Vorbis name.
    for (const char* line : {"TAG:TITLE=夜の歌/第1部\n", "TAG:track=12\n", "TAG:ALBUM=FM東京\n", "TAG:DATE="}) {
        EXPECT_NE(probe.out.find(line), std::string::npos) << line << "\n" << probe.out;
    }
    EXPECT_NE(readFile(out).find("TRACKNUMBER=12"), std::string::npos);
}

// The setting is the stereo rate; a mono song is encoded at half of it.
// Noise keeps the encoder at its target; the file's size over its length
// is the rate within 20 % (headers and the encoder's own variation).
TEST_F(OpusExport, TheFileFollowsTheBitRateSetForItsChannels)
{
    struct Case {
        int channels;
        std::int32_t setting;
        double kbps;
    };
    for (const Case& c : {Case{2, 96, 96}, Case{1, 96, 48}, Case{2, 256, 256}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " " + std::to_string(c.setting));
        tape.closeTapeFile();
        const WaveFormat f = pcmFormat(48000, 16, c.channels);
        newTape_(f);
        record(busySamples(48000, c.channels, 48000 * 3));
        encoder.opusBitRate = c.setting;
        ASSERT_TRUE(exportAll()) << ::testing::PrintToString(texts());
        const double kbps = static_cast<double>(readFile(out).size()) * 8 / 3 / 1000;
        EXPECT_NEAR(kbps, c.kbps, c.kbps * 0.2);
    }
}

}  // namespace
}  // namespace tavisto::test
