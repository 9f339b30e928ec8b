// Feeds arbitrary bytes to the simulated device's WAV input reader as a whole
// file (TAVISTO_SIM_INPUT names a file from outside) and reads samples from it.
#include "engine/simulated/sampleSource.h"

#include "fuzzInputFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = tavisto::test::fuzzInputFile(data, size);
    if (path.empty()) {
        return 0;
    }

    tavisto::AudioError err;
    auto source = tavisto::makeWavFileSource(path, err);
    if (source) {
        std::vector<std::int16_t> frames(2 * 4096);
        source->read(frames.data(), 4096, 2, 44100);
        source->read(frames.data(), 4096, 1, 44100);
    }
    return 0;
}
