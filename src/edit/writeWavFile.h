#pragma once
// One song of a tape as a RIFF/WAVE file: a fixed header built from the
// tape's format, then the tape's audio bytes unchanged. PCM tapes give PCM
// files, IMA ADPCM tapes IMA ADPCM files.

#include "base/waveFormat.h"
#include "edit/exportIo.h"
#include "edit/songSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

// Songs of this many bytes or more do not fit a WAV file.
constexpr double kWavLimitBytes = 2147483648.0;

// The header for n audio bytes: 58 bytes with a "fact" chunk for PCM, 60
// with wSamplesPerBlock for IMA ADPCM. The file is header + n bytes long.
std::vector<std::uint8_t> wavFileHeader(const WaveFormat& format, std::uint32_t n);

// Writes [start, end) of the tape to path; UI thread. Reports every failure
// with its message and leaves no file behind then; a cancel says "中断されました".
// The tape is never changed.
bool writeWavFile(ExportIo& io, double start, double end, const std::string& path);

// The same for a song already snapshotted.
bool writeWavFile(ExportIo& io, const SongSource& song, const std::string& path);

}  // namespace tavisto
