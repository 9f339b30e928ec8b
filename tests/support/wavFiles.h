#pragma once
// WAV files as other programs write them, built chunk by chunk so a test can
// leave out, reorder, misstate or cut any part.

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto::test {

inline std::string le16(std::uint32_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string le32(std::uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A chunk with its size; padded to an even length unless pad is false.
inline std::string chunk(const std::string& id, const std::string& body, bool pad = true)
{
    std::string c = id + le32(static_cast<std::uint32_t>(body.size())) + body;
    if (pad && body.size() % 2 == 1) {
        c += '\0';
    }
    return c;
}

// The 16 bytes of a PCM format record.
inline std::string pcmFmt(int channels, int rate, int bits, int tag = 1)
{
    const int align = channels * bits / 8;
    return le16(static_cast<std::uint32_t>(tag)) + le16(static_cast<std::uint32_t>(channels)) +
           le32(static_cast<std::uint32_t>(rate)) + le32(static_cast<std::uint32_t>(rate * align)) +
           le16(static_cast<std::uint32_t>(align)) + le16(static_cast<std::uint32_t>(bits));
}

// The extensible record (40 bytes) around a PCM or other sub-format.
inline std::string extensibleFmt(int channels, int rate, int bits, int validBits, int subFormat = 1)
{
    return pcmFmt(channels, rate, bits, 0xFFFE) + le16(22) + le16(static_cast<std::uint32_t>(validBits)) +
           le32(channels == 2 ? 3 : 4) + le16(static_cast<std::uint32_t>(subFormat)) +
           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

// "RIFF" size "WAVE" and the chunks; the size field is right unless given.
inline std::string riff(const std::string& chunks, std::int64_t riffSize = -1)
{
    const auto size = riffSize >= 0 ? static_cast<std::uint32_t>(riffSize) : static_cast<std::uint32_t>(4 + chunks.size());
    return "RIFF" + le32(size) + "WAVE" + chunks;
}

// A plain 16-bit PCM file.
inline std::string pcmWav(const std::string& samples, int channels = 2, int rate = 44100)
{
    return riff(chunk("fmt ", pcmFmt(channels, rate, 16)) + chunk("data", samples));
}

// 16-bit samples: sound (a loud square wave with a ramp) or near silence,
// given as seconds of each in turn.
inline std::string soundAndSilence(const std::vector<std::pair<bool, double>>& parts, int channels, int rate)
{
    std::string out;
    std::uint64_t f = 0;
    for (const auto& [sound, seconds] : parts) {
        const auto frames = static_cast<std::uint64_t>(seconds * rate);
        for (std::uint64_t i = 0; i < frames; ++i, ++f) {
            const int v = sound ? ((f & 1) ? 11000 : -11000) + static_cast<int>(f % 731) : static_cast<int>(f % 30) - 15;
            for (int c = 0; c < channels; ++c) {
                out += le16(static_cast<std::uint16_t>(v));
            }
        }
    }
    return out;
}

}  // namespace tavisto::test
