/*
 * Converts interleaved 16-bit PCM to and from a tape's byte layout: 8-bit unsigned PCM, 16-bit
 * little-endian PCM, or IMA ADPCM blocks handled by ImaAdpcmCodec. open must succeed before encode
 * or decode, because both branch on the isAdpcm_ flag and the bit depth it stores. For ADPCM,
 * encode holds samples in pending_ until a whole block is ready, so each call may pass any number
 * of frames. decode reads only whole blocks.
 */
#include "engine/tapeSampleCodec.h"

#include <cerrno>
#include <cstring>

namespace tavisto {

bool TapeSampleCodec::open(const WaveFormat& format, ImaAdpcmCodec::Mode mode, AudioError& err)
{
    format_ = format;
    channels_ = format.nChannels;
    isAdpcm_ = format.wFormatTag == WAVE_FORMAT_IMA_ADPCM;
    // pending_ is cleared on every open, so ADPCM samples left from an earlier format never reach
    // a block of the new one.
    pending_.clear();
    // This runs before the ADPCM branch, so both kinds need one or two channels, a positive rate
    // and a positive block size.
    if (channels_ < 1 || channels_ > 2 || format.nSamplesPerSec <= 0 || format.nBlockAlign <= 0) {
        err = {EINVAL, "unsupported wave format"};
        return false;
    }
    if (isAdpcm_) {
        return adpcm_.open(format, mode, err);
    }
    // For PCM the block alignment must be exactly one frame: stereo 16-bit gives 4 and mono 8-bit
    // gives 1.
    if (format.wFormatTag != WAVE_FORMAT_PCM || (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) ||
        format.nBlockAlign != channels_ * format.wBitsPerSample / 8) {
        err = {EINVAL, "unsupported wave format"};
        return false;
    }
    return true;
}

bool TapeSampleCodec::tapeBytesArePcm() const
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // On a big-endian build this is false, so callers always go through encode's byte-by-byte
    // loop.
    return !isAdpcm_ && format_.wBitsPerSample == 16;
#else
    return false;
#endif
}

bool TapeSampleCodec::encode(const std::int16_t* samples, std::size_t frames, std::vector<std::uint8_t>& out)
{
    const std::size_t n = frames * static_cast<std::size_t>(channels_);
    if (isAdpcm_) {
        pending_.insert(pending_.end(), samples, samples + n);
        // This counts interleaved samples, not frames: if samplesPerBlock() were 505, a stereo
        // block would take 1010 values from pending_.
        const std::size_t blockSamples = static_cast<std::size_t>(adpcm_.samplesPerBlock()) * channels_;
        std::size_t used = 0;
        while (pending_.size() - used >= blockSamples) {
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(adpcm_.blockAlign()));
            // On failure the half-written block is cut from out. Blocks already encoded are
            // dropped from pending_, so a retry does not encode them twice.
            if (!adpcm_.encodeBlock(pending_.data() + used, out.data() + at)) {
                out.resize(at);
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
                return false;
            }
            used += blockSamples;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
        return true;
    }
    const std::size_t at = out.size();
    if (format_.wBitsPerSample == 8) {
        out.resize(at + n);
        for (std::size_t i = 0; i < n; ++i) {
            // Unsigned 8-bit keeps the high byte, centred on 128.
            out[at + i] = static_cast<std::uint8_t>((samples[i] >> 8) + 128);
        }
    } else {
        out.resize(at + 2 * n);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The tape's byte order is the machine's: the recording thread copies
        // instead of taking every sample apart.
        std::memcpy(out.data() + at, samples, 2 * n);
#else
        for (std::size_t i = 0; i < n; ++i) {
            const auto v = static_cast<std::uint16_t>(samples[i]);
            out[at + 2 * i] = static_cast<std::uint8_t>(v & 0xff);
            out[at + 2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
#endif
    }
    return true;
}

bool TapeSampleCodec::decode(const std::uint8_t* bytes, std::size_t n, std::vector<std::int16_t>& out)
{
    if (isAdpcm_) {
        const auto block = static_cast<std::size_t>(adpcm_.blockAlign());
        const std::size_t blockSamples = static_cast<std::size_t>(adpcm_.samplesPerBlock()) * channels_;
        // A trailing partial block is skipped, because off + block would pass n.
        for (std::size_t off = 0; off + block <= n; off += block) {
            const std::size_t at = out.size();
            out.resize(at + blockSamples);
            if (!adpcm_.decodeBlock(bytes + off, out.data() + at)) {
                out.resize(at);
                return false;
            }
        }
        return true;
    }
    const std::size_t at = out.size();
    if (format_.wBitsPerSample == 8) {
        out.resize(at + n);
        for (std::size_t i = 0; i < n; ++i) {
            // This inverts the 8-bit encode: byte 0 gives -32768, 128 gives 0 and 255 gives 32512.
            // The low byte that encode dropped stays lost.
            out[at + i] = static_cast<std::int16_t>((bytes[i] - 128) * 256);
        }
    } else {
        // An odd trailing byte is ignored.
        out.resize(at + n / 2);
        for (std::size_t i = 0; i < n / 2; ++i) {
            // Pairs are read low byte first on any host, which matches both encode paths.
            out[at + i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
    }
    return true;
}

}  // namespace tavisto
