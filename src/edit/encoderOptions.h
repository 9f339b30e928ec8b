#pragma once
// How the encoders write a song: the MP3 options and the bit rates and level
// of WMA, FLAC and Opus. An export carries its own copy; the settings file
// keeps the user's choices between runs under the keys of the settings.

#include <cstdint>

namespace tavisto {

struct Settings;

struct EncoderOptions {
    // MP3, as the MP3 settings dialog chooses them
    std::int32_t mp3BitRate = 128;
    std::int32_t mp3BitRateVBRMin = 32;
    std::int32_t mp3BitRateVBRMax = 128;
    std::int32_t mp3OutputMode = 2;
    std::int32_t mp3PreEmphasis = 0;
    bool mp3UsePsy = false;
    bool mp3UseVBR = false;
    std::int32_t mp3VBR = 0;

    std::int32_t wmaBitRate = 64;
    std::int32_t flacCompressionLevel = 5;  // 0 fastest … 8 smallest
    std::int32_t opusBitRate = 96;          // kbps for stereo songs; mono ones take half
};

// The options the settings hold ("MP3" section, "WMABitRate",
// "FLACCompressionLevel", "OpusBitRate").
EncoderOptions storedEncoderOptions(const Settings& s);
void storeEncoderOptions(const EncoderOptions& o, Settings& s);

}  // namespace tavisto
