#pragma once
// The RIFF/WAVE layout of the files the import reads: where the audio lies
// and in which format. Files from other recorders carry chunks of their own
// before and after "fmt ", pad odd chunks to a word, use the extensible format
// record, or were cut off before their sizes were written; all of those read
// here. RF64 files are refused by name.

#include "base/waveFormat.h"

#include <cstdint>
#include <string>

namespace tavisto {

struct WavHeader {
    WaveFormat format;                 // cbSize 0 and wSamplesPerBlock 0 for PCM
    std::uint64_t dataOffset = 0;      // first audio byte in the file
    std::uint64_t declaredLength = 0;  // what the "data" chunk says it holds
    std::uint64_t dataLength = 0;      // whole frames the file holds of it
    // The file ends before the declared audio does (cut off, or a stream
    // writer's unknown size): dataLength is what is there.
    bool truncated = false;
};

// Reads the header of the open file fd of fileSize bytes. On failure message
// holds the text to show; a file without one whole frame of audio is refused
// too. Works with pread only, so fd's offset is left alone.
bool readWavHeader(int fd, std::uint64_t fileSize, WavHeader& header, std::string& message);

// Whether audio of format a can join a tape of format b: every field that
// shapes the bytes, and the block size of compressed formats; cbSize is not
// compared.
bool sameRecordingFormat(const WaveFormat& a, const WaveFormat& b);

// The formats a tape can hold: PCM of 8 or 16 bits or IMA ADPCM, mono or
// stereo, with the fields that follow from them as a recording derives them.
bool isTapeFormat(const WaveFormat& f);

}  // namespace tavisto
