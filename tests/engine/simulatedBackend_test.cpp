// The simulated device as tests and the tool use it: sources, the output
// file across opens, and the environment that selects it.

#include "engine/imaAdpcmCodec.h"
#include "engine/simulated/simulatedBackend.h"
#include "support/tempDir.h"

#include "waveFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavisto {
namespace {

// Builds a minimal 8000 Hz, 16-bit PCM WAV in memory: a 44-byte header, then the samples. The RIFF
// size is 36 plus the data bytes, the byte rate is 8000 * 2 * channels and the block align is 2 *
// channels. For example, four samples give 8 data bytes and a RIFF size of 44.
std::string wavFile(int channels, const std::vector<std::int16_t>& samples)
{
    // Appends the low n bytes of v, least significant first. For example, 8000 (0x1F40) with n = 4
    // appends 0x40, 0x1F, 0, 0.
    auto le = [](std::string& s, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            s.push_back(static_cast<char>(v >> (8 * i)));
        }
    };
    std::string s = "RIFF";
    le(s, 36 + 2 * static_cast<std::uint32_t>(samples.size()), 4);
    s += "WAVEfmt ";
    le(s, 16, 4);
    le(s, 1, 2);
    le(s, static_cast<std::uint32_t>(channels), 2);
    le(s, 8000, 4);
    le(s, 8000u * 2 * channels, 4);
    le(s, 2u * channels, 2);
    le(s, 16, 2);
    s += "data";
    le(s, 2 * static_cast<std::uint32_t>(samples.size()), 4);
    for (std::int16_t v : samples) {
        // Casting to uint16 keeps the two's complement bits, so -1 is written as 0xFF, 0xFF.
        le(s, static_cast<std::uint16_t>(v), 2);
    }
    return s;
}

// Copies only bytesRecorded bytes, so a partly filled buffer yields fewer samples. Reading them
// back with memcpy relies on the host byte order matching the file's little-endian layout.
std::vector<std::int16_t> samplesOf(const WaveHeader& h)
{
    std::vector<std::int16_t> v(h.bytesRecorded / 2);
    std::memcpy(v.data(), h.data, v.size() * 2);
    return v;
}

struct ChannelCase {
    int fileChannels, streamChannels;
    std::vector<std::int16_t> file, expected;
};

class WavSource : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(WavSource, InputGivesTheFilesSamplesThenSilence)
{
    const ChannelCase c = GetParam();
    test::TempDir dir;
    test::writeFile(dir.file("in.wav"), wavFile(c.fileChannels, c.file));
    AudioError err;
    auto source = makeWavFileSource(dir.file("in.wav"), err);
    ASSERT_TRUE(source) << err.description;
    SimulatedBackend sim;
    sim.setInputSource(std::move(source));
    auto in = sim.open(AudioDirection::input, "", test::pcmFormat(8000, 16, c.streamChannels), 0, err);
    ASSERT_TRUE(in);
    // The buffer is sized to the expected samples, which outnumber the file's frames. The zeros
    // that end each expected list are the silence delivered once the file runs out.
    std::vector<std::uint8_t> memory(c.expected.size() * 2);
    WaveHeader h;
    h.data = memory.data();
    h.bufferLength = static_cast<std::uint32_t>(memory.size());
    ASSERT_TRUE(in->addBuffer(h, err));
    ASSERT_TRUE(in->start(err));
    // One virtual second is far longer than a buffer of a few samples at 8000 Hz, so the buffer
    // must be done.
    sim.advance(1.0);
    ASSERT_TRUE(h.isDone());
    EXPECT_EQ(samplesOf(h), c.expected);
}

// With equal channel counts the samples pass through unchanged. Mono into stereo repeats each
// sample (7 becomes 7, 7). Stereo into mono averages each pair: (100 + 200) / 2 = 150 and (-5 +
// -7) / 2 = -6.
INSTANTIATE_TEST_SUITE_P(Channels, WavSource,
                         ::testing::Values(ChannelCase{2, 2, {1, -1, 300, -300}, {1, -1, 300, -300, 0, 0}},
                                           ChannelCase{1, 2, {7, -9}, {7, 7, -9, -9, 0, 0}},
                                           ChannelCase{2, 1, {100, 200, -5, -7}, {150, -6, 0}}),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(SimulatedBackend, OutputFileHoldsEverythingPlayedAcrossOpens)
{
    test::TempDir dir;
    SimulatedBackend sim;
    sim.setOutputFile(dir.file("out.wav"));
    AudioError err;
    // At 16000 bytes a second these buffers last 0.05 s and 0.025 s, so advancing one second
    // completes each.
    std::vector<std::uint8_t> a(800, 0x11);
    std::vector<std::uint8_t> b(400, 0x22);
    for (auto* bytes : {&a, &b}) {
        auto out = sim.open(AudioDirection::output, "", test::pcmFormat(8000, 16, 1), 0, err);
        ASSERT_TRUE(out) << err.description;
        WaveHeader h;
        h.data = bytes->data();
        h.bufferLength = static_cast<std::uint32_t>(bytes->size());
        ASSERT_TRUE(out->addBuffer(h, err));
        sim.advance(1.0);
        EXPECT_TRUE(h.isDone());
        ASSERT_TRUE(out->close(err));
    }
    const std::string file = test::readFile(dir.file("out.wav"));
    // Both opens write into the one file: a 44-byte header, then 800 + 1200 - 800 = 1200 data
    // bytes. The RIFF size sits at offset 4 and the data size at offset 40.
    ASSERT_EQ(file.size(), 44u + 1200u);
    std::uint32_t riff = 0;
    std::uint32_t data = 0;
    std::memcpy(&riff, file.data() + 4, 4);
    std::memcpy(&data, file.data() + 40, 4);
    EXPECT_EQ(riff, 36u + 1200u);
    EXPECT_EQ(data, 1200u);
    EXPECT_EQ(file.substr(44, 800), std::string(800, '\x11'));
    // The second open's bytes follow the first's directly, at 44 + 800 = 844.
    EXPECT_EQ(file.substr(844), std::string(400, '\x22'));

    // One file, one format: another format is a device error, not a bad file.
    EXPECT_FALSE(sim.open(AudioDirection::output, "", test::pcmFormat(8000, 16, 2), 0, err));
    EXPECT_NE(err.description.find("another format"), std::string::npos);
}

// Opened and closed with nothing played: an empty WAV a reader accepts.
TEST(SimulatedBackend, OutputFileWithNothingPlayedIsAnEmptyWav)
{
    struct Case {
        WaveFormat format;
        std::uint32_t header;
    };
    // The PCM header is 44 bytes and the IMA ADPCM one 48. In each, the RIFF size is the header
    // length minus 8, and the data size is the last four header bytes.
    for (const Case& c : {Case{test::pcmFormat(8000, 16, 1), 44}, Case{test::imaAdpcmFormat(22050, 1, 512, 1017), 48}}) {
        test::TempDir dir;
        SimulatedBackend sim;
        sim.setOutputFile(dir.file("out.wav"));
        AudioError err;
        auto out = sim.open(AudioDirection::output, "", c.format, 0, err);
        ASSERT_TRUE(out) << err.description;
        ASSERT_TRUE(out->close(err));
        const std::string file = test::readFile(dir.file("out.wav"));
        ASSERT_EQ(file.size(), c.header) << c.header;
        std::uint32_t riff = 0;
        // Starting at 1 means the zero check cannot pass merely because of the initial value.
        std::uint32_t data = 1;
        std::memcpy(&riff, file.data() + 4, 4);
        std::memcpy(&data, file.data() + c.header - 4, 4);
        EXPECT_EQ(riff, c.header - 8);
        EXPECT_EQ(data, 0u);
    }
}

TEST(SimulatedBackend, AdpcmInputFillsBuffersWithWholeBlocksOfTheTone)
{
    // Each 256-byte block holds 505 mono samples at 11025 Hz.
    const WaveFormat f = test::imaAdpcmFormat(11025, 1, 256, 505);
    SimulatedBackend sim;
    sim.setInputSource(makeToneSource(440, 10000));
    AudioError err;
    auto in = sim.open(AudioDirection::input, "", f, 0, err);
    ASSERT_TRUE(in) << err.description;
    // 2048 / 256 = 8 blocks, which is 8 * 505 = 4040 samples.
    std::vector<std::uint8_t> memory(2048);  // eight blocks
    WaveHeader h;
    h.data = memory.data();
    h.bufferLength = 2048;
    ASSERT_TRUE(in->addBuffer(h, err));
    ASSERT_TRUE(in->start(err));
    // 7.5 block durations have elapsed, yet the position counts 7 * 256 bytes. The half block is
    // not yet encoded, so the buffer stays pending.
    sim.advance(7.5 * 505 / 11025.0);
    EXPECT_FALSE(h.isDone());
    std::uint32_t position = 0;
    ASSERT_TRUE(in->getPosition(position, err));
    EXPECT_EQ(position, 7u * 256u);  // only whole blocks exist
    sim.advance(1.0);
    ASSERT_TRUE(h.isDone());

    // The same blocks as encoding the source straight away: nothing lost or
    // repeated where ticks split a block.
    ImaAdpcmCodec enc;
    ASSERT_TRUE(enc.open(f, ImaAdpcmCodec::Mode::encode, err));
    auto tone = makeToneSource(440, 10000);
    // A fresh tone source with the same parameters gives the same samples. Matching bytes
    // therefore show the device encoded each block once and in order.
    std::vector<std::int16_t> samples(8 * 505);
    tone->read(samples.data(), samples.size(), 1, 11025);
    std::vector<std::uint8_t> expected(2048);
    for (int b = 0; b < 8; ++b) {
        ASSERT_TRUE(enc.encodeBlock(samples.data() + 505 * b, expected.data() + 256 * b));
    }
    EXPECT_EQ(memory, expected);
}

TEST(SimulatedBackend, EnvironmentSelectsItAndReportsABadInputWhenWaveInOpens)
{
    // The variables are read by createAudioBackend and unset right after, so later tests never see
    // them. The missing.wav error further down shows the backend kept the path it read.
    test::TempDir dir;
    ::setenv("TAVISTO_AUDIO", "simulated", 1);
    ::setenv("TAVISTO_SIM_INPUT", dir.file("missing.wav").c_str(), 1);
    ::setenv("TAVISTO_SIM_OUTPUT", dir.file("heard.wav").c_str(), 1);
    auto backend = createAudioBackend(true);
    ::unsetenv("TAVISTO_AUDIO");
    ::unsetenv("TAVISTO_SIM_INPUT");
    ::unsetenv("TAVISTO_SIM_OUTPUT");
    ASSERT_TRUE(dynamic_cast<SimulatedBackend*>(backend.get()));

    AudioError err;
    // A missing input file is not an error when the backend is created; it only surfaces when
    // wave-in opens.
    EXPECT_FALSE(backend->open(AudioDirection::input, "", test::pcmFormat(8000, 16, 1), 0, err));
    EXPECT_NE(err.description.find("missing.wav"), std::string::npos);

    auto out = backend->open(AudioDirection::output, "", test::pcmFormat(8000, 16, 1), 0, err);
    ASSERT_TRUE(out);
    std::vector<std::uint8_t> bytes(1600, 0x33);
    WaveHeader h;
    h.data = bytes.data();
    h.bufferLength = 1600;
    ASSERT_TRUE(out->addBuffer(h, err));
    for (int tick = 0; tick < 5; ++tick) {
        backend->engineTick(0.02);  // virtual clock: 5 ticks of 20 ms play 1600 bytes at 16000 B/s
    }
    EXPECT_TRUE(h.isDone());
    // The file at the TAVISTO_SIM_OUTPUT path holds the 44-byte header plus all 1600 bytes played.
    EXPECT_EQ(test::readFile(dir.file("heard.wav")).size(), 44u + 1600u);
}

}  // namespace
}  // namespace tavisto
