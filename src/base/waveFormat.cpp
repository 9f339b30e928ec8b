#include "base/waveFormat.h"

#include <cmath>
#include <cstdint>

namespace tavisto {

std::string findWaveFormatDamage(const WaveFormat& f)
{
    const auto n = [](std::int64_t v) { return std::to_string(v); };
    if (f.wFormatTag != WAVE_FORMAT_PCM && f.wFormatTag != WAVE_FORMAT_IMA_ADPCM) {
        return "録音形式 " + n(f.wFormatTag) + " はPCMでもIMA ADPCMでもありません";
    }
    if (f.nChannels < 1 || f.nChannels > 2) {
        return "チャンネル数 " + n(f.nChannels) + " が1から2の範囲外です";
    }
    if (f.nSamplesPerSec < 8000 || f.nSamplesPerSec > 48000) {
        return "サンプリング周波数 " + n(f.nSamplesPerSec) + " が8000から48000の範囲外です";
    }
    const std::int64_t rate = f.nSamplesPerSec;
    const std::int64_t align = f.nBlockAlign;
    const std::int64_t avg = f.nAvgBytesPerSec;
    if (f.wFormatTag == WAVE_FORMAT_PCM) {
        if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) {
            return "量子化ビット数 " + n(f.wBitsPerSample) + " はPCMで使えません";
        }
        if (align != f.nChannels * f.wBitsPerSample / 8) {
            return "nBlockAlign " + n(align) + " がチャンネル数と量子化ビット数に合いません";
        }
        if (avg != rate * align) {
            return "nAvgBytesPerSec " + n(avg) + " がサンプリング周波数とnBlockAlignに合いません";
        }
        return {};
    }
    // IMA ADPCM: a block is a 4-byte header per channel and then 4-bit samples.
    if (f.wBitsPerSample != 4) {
        return "量子化ビット数 " + n(f.wBitsPerSample) + " はIMA ADPCMで使えません";
    }
    const std::int64_t header = 4 * f.nChannels;
    if (align <= header || (align - header) % header != 0) {
        return "nBlockAlign " + n(align) + " がIMA ADPCMのブロックになりません";
    }
    if (f.wSamplesPerBlock != (align - header) * 8 / (4 * f.nChannels) + 1) {
        return "wSamplesPerBlock " + n(f.wSamplesPerBlock) + " がnBlockAlignに合いません";
    }
    // Writers round this field differently; it only has to give the rate.
    const double exact = static_cast<double>(rate * align) / f.wSamplesPerBlock;
    if (std::fabs(static_cast<double>(avg) - exact) > exact / 100 + 1) {
        return "nAvgBytesPerSec " + n(avg) + " がサンプリング周波数とnBlockAlignに合いません";
    }
    return {};
}

}  // namespace tavisto
