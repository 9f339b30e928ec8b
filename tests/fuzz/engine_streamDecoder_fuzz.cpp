// Feeds arbitrary bytes to a stream input's demuxer and decoder as a radio
// server would send them (any container and codec libavformat recognises,
// ICY titles included) and decodes what it accepts, at a tape rate and
// channel count that change with the input.
#include "engine/stream/streamDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int rates[] = {8000, 11025, 22050, 44100, 48000};
    const int rate = size > 0 ? rates[data[0] % 5] : 44100;
    const int channels = size > 1 ? 1 + data[1] % 2 : 2;
    std::size_t at = 0;
    tavisto::StreamDecoder decoder(rate, channels);
    std::string error;
    const bool opened = decoder.openReader(
        [&](std::uint8_t* buf, int want) {
            const std::size_t n = std::min(size - at, static_cast<std::size_t>(want));
            std::memcpy(buf, data + at, n);
            at += n;
            return static_cast<int>(n);
        },
        error);
    if (!opened) {
        return 0;
    }
    std::vector<std::int16_t> sound;
    std::string title;
    for (int i = 0; i < 1000; ++i) {
        sound.clear();
        if (decoder.readSome(sound, error) != tavisto::StreamDecoder::Result::audio) {
            break;
        }
        if (sound.size() % static_cast<std::size_t>(channels) != 0) {
            __builtin_trap();  // the device relies on whole frames
        }
        decoder.takeTitle(title);
    }
    decoder.finite();
    return 0;
}
