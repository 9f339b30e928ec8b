// IMA ADPCM at the backend edge: libavcodec must make blocks of exactly the
// tape's size in the standard WAV layout, and give the sound back.

#include "engine/imaAdpcmCodec.h"

#include "waveFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tavisto {
namespace {

// The IMA/DVI block layout decoded independently of libavcodec.
std::vector<std::int16_t> referenceDecode(const std::uint8_t* block, int channels, int samplesPerBlock)
{
    // Step sizes indexed by the step index, which is kept in 0..88 below.
    static const int steps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    // Step index change for each 3-bit magnitude; the sign bit is not used here.
    static const int indexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    std::vector<std::int16_t> out(static_cast<std::size_t>(samplesPerBlock * channels));
    int pred[2];
    int index[2];
    for (int c = 0; c < channels; ++c) {
        // Each channel's 4-byte header holds a little-endian 16-bit predictor and then the step
        // index; the predictor is also the block's first sample.
        pred[c] = static_cast<std::int16_t>(block[4 * c] | (block[4 * c + 1] << 8));
        index[c] = block[4 * c + 2];
        out[c] = static_cast<std::int16_t>(pred[c]);
    }
    // Nibble data starts after all the channel headers.
    const std::uint8_t* p = block + 4 * channels;
    // Groups of 4 bytes (8 samples) per channel, low nibble first.
    for (int group = 0; group < (samplesPerBlock - 1) / 8; ++group) {
        for (int c = 0; c < channels; ++c) {
            for (int k = 0; k < 8; ++k) {
                // k / 2 picks the byte and (k & 1) * 4 picks the nibble; for example, k = 3 reads
                // the high nibble of byte 1.
                const int nib = (p[k / 2] >> ((k & 1) * 4)) & 15;
                const int step = steps[index[c]];
                // (2n + 1) * step / 8 in one division, as libavcodec does; the
                // older shift-and-add form truncates each term and differs by a
                // few units within a block.
                const int diff = ((2 * (nib & 7) + 1) * step) >> 3;
                // Bit 3 is the sign, and the prediction is clamped to the 16-bit range.
                pred[c] = std::clamp(nib & 8 ? pred[c] - diff : pred[c] + diff, -32768, 32767);
                index[c] = std::clamp(index[c] + indexStep[nib & 7], 0, 88);
                // Output is interleaved, and frame 0 is the header sample, so group g, sample k
                // lands in frame 1 + 8g + k. With 505 samples, (505 - 1) / 8 = 63 groups fill
                // frames 1 to 504.
                out[static_cast<std::size_t>((1 + group * 8 + k) * channels + c)] = static_cast<std::int16_t>(pred[c]);
            }
            // Channels take turns: 4 bytes of channel 0, then 4 bytes of channel 1.
            p += 4;
        }
    }
    return out;
}

// The samples per block fill each block exactly. For 256-byte mono, 4 header bytes leave 252
// bytes, which hold 504 nibbles, plus the header sample makes 505. For 2048 bytes, 2044 * 2 + 1 =
// 4089. Stereo doubles both the header and the data bytes.
struct BlockCase {
    int channels, blockAlign, samplesPerBlock;
};

class ImaBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ImaBlocks, EncodedBlocksHaveTheTapesSizeAndDecodeToTheSound)
{
    const BlockCase c = GetParam();
    const WaveFormat f = test::imaAdpcmFormat(44100, c.channels, c.blockAlign, c.samplesPerBlock);
    ImaAdpcmCodec enc;
    ImaAdpcmCodec dec;
    AudioError err;
    ASSERT_TRUE(enc.open(f, ImaAdpcmCodec::Mode::encode, err)) << err.description;
    ASSERT_TRUE(dec.open(f, ImaAdpcmCodec::Mode::decode, err)) << err.description;

    const int blocks = 3;
    // Count of int16 values in one block, interleaved across channels.
    const std::size_t perBlock = static_cast<std::size_t>(c.samplesPerBlock * c.channels);
    std::vector<std::int16_t> in(perBlock * blocks);
    for (std::size_t i = 0; i < in.size() / c.channels; ++i) {
        for (int ch = 0; ch < c.channels; ++ch) {
            // A different tone per channel catches swapped channels.
            in[i * c.channels + ch] = static_cast<std::int16_t>(12000 * std::sin(i * (0.03 + 0.02 * ch)));
        }
    }
    double signal = 0;
    double noise = 0;
    for (int b = 0; b < blocks; ++b) {
        std::vector<std::uint8_t> block(static_cast<std::size_t>(c.blockAlign));
        ASSERT_TRUE(enc.encodeBlock(in.data() + b * perBlock, block.data()));
        std::vector<std::int16_t> out(perBlock);
        ASSERT_TRUE(dec.decodeBlock(block.data(), out.data()));
        // The libavcodec decoder must agree sample for sample with the independent reference
        // decode.
        EXPECT_EQ(out, referenceDecode(block.data(), c.channels, c.samplesPerBlock)) << "block " << b;
        for (int ch = 0; ch < c.channels; ++ch) {
            // The first frame of each block must come back exactly.
            EXPECT_EQ(out[ch], in[b * perBlock + ch]) << "the header holds the block's first sample";
        }
        // Signal and noise are summed over all three blocks before the ratio is taken.
        for (std::size_t i = 0; i < perBlock; ++i) {
            const double s = in[b * perBlock + i];
            signal += s * s;
            noise += (s - out[i]) * (s - out[i]);
        }
    }
    // 4-bit ADPCM of a clean tone stays far above 25 dB signal to noise.
    EXPECT_GT(10 * std::log10(signal / noise), 25.0);
}

// Test names are case0 to case3, in the order of these values.
INSTANTIATE_TEST_SUITE_P(TapeBlocks, ImaBlocks,
                         ::testing::Values(BlockCase{1, 256, 505}, BlockCase{2, 512, 505}, BlockCase{1, 2048, 4089},
                                           BlockCase{2, 4096, 4089}),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(ImaAdpcmCodec, RefusesABlockThatDoesNotHoldTheFormatsSamples)
{
    ImaAdpcmCodec codec;
    AudioError err;
    // 1017 samples need (1017 - 1) / 2 = 508 data bytes after a 4-byte header, which is more than
    // 256, so open must fail and describe why.
    EXPECT_FALSE(codec.open(test::imaAdpcmFormat(44100, 1, 256, 1017), ImaAdpcmCodec::Mode::encode, err));
    EXPECT_NE(err.description, "");
    std::int16_t frames[505] = {};
    std::uint8_t block[256] = {};
    // encodeBlock also returns false on a codec whose open failed.
    EXPECT_FALSE(codec.encodeBlock(frames, block));
}

}  // namespace
}  // namespace tavisto
