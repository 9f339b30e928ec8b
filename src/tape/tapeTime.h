#pragma once
// Times and song numbers as every display, list and spoken text shows them.

#include <string>

namespace tavisto {

// "hh:mm:ss.t" of a byte count at bytesPerSecond (nAvgBytesPerSec of the
// tape's format); 100 hours and more print three or more hour digits.
// Tenths are cut, not rounded, so a display never runs ahead of the audio.
std::string formatTapeTime(double bytes, double bytesPerSecond);

// The zero-based song number shown one-based with at least three digits;
// -1 (no song) gives "000".
std::string formatSongNo(int songNo);

}  // namespace tavisto
