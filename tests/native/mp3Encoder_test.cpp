/*
 * Tests the MP3 encoder's call sequence: init, configure, detect, append data, process frames and
 * close. The fixture owns a temporary directory with the output path, start() runs the first three
 * steps in order, and TearDown closes the encoder even when a test stops early. The tests cover
 * how the input ring fills and drains, which formats and settings are refused, what happens when
 * the library cannot be loaded, and how stringToByteArray copies whole characters.
 */
#include "native/mp3Encoder.h"

#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// 1152 samples per frame × 2 channels × 2 bytes = 4608 bytes.
constexpr int kFrameBytes = 1152 * 4;  // one MPEG-1 frame of 16-bit stereo

struct Mp3Encoder : ::testing::Test {
    tavisto::test::TempDir dir;
    std::string out = dir.file("a.mp3");

    void TearDown() override { MP3CloseEncoder(); }

    void start()
    {
        // The output file must be named before detection; the refusal test shows that
        // MP3DetectConfigure fails with MP3_OUTPUT_NOT_FOUND when it is not.
        ASSERT_EQ(MP3InitEncoder(16, 44100, 2), MP3_OK);
        // The path is passed as a pointer packed into intptr_t; out is a fixture member, so it
        // outlives the encoder until TearDown.
        ASSERT_EQ(MP3SetConfigure(MP3_CONFIG_OUTPUT_FILE, 0, reinterpret_cast<intptr_t>(out.c_str())), MP3_OK);
        ASSERT_EQ(MP3DetectConfigure(), MP3_OK);
    }
};

// The ring keeps one of its 10240 bytes free; a frame read frees exactly a
// frame's worth; once the caller stops appending, frames drain the ring, the
// last one is padded, and the call after it reports the end.
TEST_F(Mp3Encoder, TheRingTakesWhatItHasRoomForAndDrainsToTheEnd)
{
    start();
    std::vector<unsigned char> bytes(20000, 1);
    // The ring holds 10240 bytes but keeps one free, so at most 10239 are taken.
    EXPECT_EQ(appendDataToEncoder(bytes.data(), 20000), 10239);
    // A full ring takes nothing and returns 0.
    EXPECT_EQ(appendDataToEncoder(bytes.data(), 20000), 0);
    EXPECT_EQ(MP3ProcessFrame(), MP3_OK);
    // Processing one frame frees exactly 4608 bytes, which the next append fills again.
    EXPECT_EQ(appendDataToEncoder(bytes.data(), 20000), kFrameBytes);
    // 10239 bytes left: two whole frames, then 1023 bytes padded to a third.
    EXPECT_EQ(MP3ProcessFrame(), MP3_OK);
    EXPECT_EQ(MP3ProcessFrame(), MP3_OK);
    EXPECT_EQ(MP3ProcessFrame(), MP3_OK);
    // After the padded third frame, no input is left.
    EXPECT_EQ(MP3ProcessFrame(), MP3_END_OF_INPUT);
    // End of input is reported again on a repeated call rather than changing state.
    EXPECT_EQ(MP3ProcessFrame(), MP3_END_OF_INPUT);
    EXPECT_EQ(MP3CloseEncoder(), MP3_OK);
    // The size only checks that frames reached the file.
    EXPECT_GT(tavisto::test::readFile(out).size(), 400u);
}

TEST_F(Mp3Encoder, InputAndSettingsOutsideWhatTheEncoderTakesAreRefused)
{
    struct InitCase {
        int bits, rate, channels, result;
    };
    // 24-bit and 3-channel input are refused as bad wave types, 96000 Hz as a bad frequency, while
    // 8-bit mono at 11025 Hz is accepted.
    for (const InitCase c : {InitCase{24, 44100, 2, MP3_BAD_WAVE_TYPE}, InitCase{16, 44100, 3, MP3_BAD_WAVE_TYPE},
                             InitCase{16, 96000, 2, MP3_BAD_FREQUENCY}, InitCase{8, 11025, 1, MP3_OK}}) {
        EXPECT_EQ(MP3InitEncoder(c.bits, c.rate, c.channels), c.result) << c.bits << " " << c.rate;
        // Closing after each case makes every init start fresh.
        MP3CloseEncoder();
    }
    struct ConfigCase {
        int code;
        intptr_t p1, p2;
        int result;
    };
    ASSERT_EQ(MP3InitEncoder(16, 44100, 2), MP3_OK);
    // Emphasis 3 is accepted where 2 is refused, and the unknown code 99 falls through to
    // MP3_PARAMETER_ERROR.
    for (const ConfigCase c : {ConfigCase{MP3_CONFIG_EMPHASIS, 2, 0, MP3_PARAMETER_ERROR},
                               ConfigCase{MP3_CONFIG_EMPHASIS, 3, 0, MP3_OK},
                               ConfigCase{MP3_CONFIG_OUTPUT_MODE, 4, 0, MP3_PARAMETER_ERROR},
                               ConfigCase{MP3_CONFIG_VBR, 10, 0, MP3_PARAMETER_ERROR},
                               ConfigCase{MP3_CONFIG_VBR_BIT_RATES, 128, 64, MP3_BAD_OUTPUT_BIT_RATE},
                               ConfigCase{MP3_CONFIG_BIT_RATE, 0, 0, MP3_BAD_OUTPUT_BIT_RATE},
                               ConfigCase{MP3_CONFIG_INPUT, 1, 0, MP3_PARAMETER_ERROR},
                               ConfigCase{99, 0, 0, MP3_PARAMETER_ERROR}}) {
        EXPECT_EQ(MP3SetConfigure(c.code, c.p1, c.p2), c.result) << c.code << " " << c.p1;
    }
    EXPECT_EQ(MP3DetectConfigure(), MP3_OUTPUT_NOT_FOUND);  // no output file was named
    int32_t value = 0;
    // The value read back is 3, from the one emphasis case that was accepted.
    EXPECT_EQ(MP3GetConfigure(MP3_CONFIG_EMPHASIS, &value), MP3_OK);
    EXPECT_EQ(value, 3);
}

TEST_F(Mp3Encoder, WithoutLameTheEncoderIsMissing)
{
    // The freshly made temporary directory holds no such file, so loading fails; once the variable
    // is unset, the default library loads again.
    setenv("TAVISTO_LAME_LIBRARY", dir.file("libmp3lame.so.0").c_str(), 1);
    EXPECT_EQ(MP3InitEncoder(16, 44100, 2), MP3_LIBRARY_MISSING);
    unsetenv("TAVISTO_LAME_LIBRARY");
    EXPECT_EQ(MP3InitEncoder(16, 44100, 2), MP3_OK);
}

TEST(StringToByteArray, CopiesWholeCharactersAndFillsWithZeros)
{
    struct Case {
        const char* source;
        int n;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"ID3", 4, {'I', 'D', '3', 0}},
        {"ID3", 2, {'I', 'D'}},
        {"a\x82\xa0", 3, {'a', 0x82, 0xa0}},
        {"a\x82\xa0", 2, {'a', 0}},      // a two-byte character that does not fit
        {"\x82", 3, {0, 0, 0}},           // a lead byte without its second byte
        {"", 2, {0, 0}},
    };
    for (const Case& c : cases) {
        // One guard byte of 0xEE after the n bytes shows whether the function wrote past n.
        std::vector<unsigned char> buffer(static_cast<std::size_t>(c.n) + 1, 0xEE);
        stringToByteArray(c.source, buffer.data(), c.n);
        EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + c.n), c.bytes) << c.source;
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.n)], 0xEE) << "wrote past n";
    }
}

}  // namespace
