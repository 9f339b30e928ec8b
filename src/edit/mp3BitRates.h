#pragma once
// The MP3 bit rates a tape's sample rate allows, and the choice of the one
// nearest to a wish (the lists of the MP3 settings dialog and the writer).

#include <vector>

namespace tavisto {

struct EncoderOptions;

// kbps: 8 … 160 below 32000 samples per second, else 32 … 320.
std::vector<int> mp3BitRateList(int samplesPerSec);

// The entry nearest to wanted, the first of equally near ones.
int nearestBitRate(const std::vector<int>& list, int wanted);

// Moves the three MP3 bit rates to the nearest the rate allows.
void fitMP3BitRates(EncoderOptions& options, int samplesPerSec);

}  // namespace tavisto
