#pragma once
// Where the simulated wave-in device gets its sound: silence, a sine tone or
// the samples of a WAV file, always as 16-bit interleaved PCM.

#include "engine/audioBackend.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tavisto {

class SampleSource {
public:
    virtual ~SampleSource() = default;

    // Writes the next `frames` frames of `channels` interleaved samples at
    // `rate` Hz; called with the backend's lock held, never fails (a source
    // that runs out gives silence).
    virtual void read(std::int16_t* out, std::size_t frames, int channels, int rate) = 0;

    // Every sample of a finite source has been read; called like read.
    virtual bool ended() const { return false; }
};

std::unique_ptr<SampleSource> makeSilenceSource();

// A sine of `hz` with a peak of `amplitude` (16-bit units), the same on every channel.
std::unique_ptr<SampleSource> makeToneSource(double hz, double amplitude);

// The samples of a PCM WAV file (8 or 16 bit, mono or stereo), read whole at
// once; mono is copied to both channels, stereo averaged for mono; the file's
// rate is not converted. Silence after its end. nullptr with err set when the
// file cannot be read or is not such a file.
std::unique_ptr<SampleSource> makeWavFileSource(const std::string& path, AudioError& err);

// "silence", "tone", "tone:HZ" or a WAV file path, as TAVISTO_SIM_INPUT takes it.
std::unique_ptr<SampleSource> makeSampleSource(const std::string& spec, AudioError& err);

}  // namespace tavisto
