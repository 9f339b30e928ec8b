/*
 * Fits MP3 bit rates to a sample rate, using one list for rates below 32000 samples per second and
 * one for the rest. Each wished-for rate is replaced by the list's nearest entry.
 */
#include "edit/mp3BitRates.h"

#include "edit/encoderOptions.h"

#include <cstdlib>

namespace tavisto {

std::vector<int> mp3BitRateList(int samplesPerSec)
{
    if (samplesPerSec < 32000) {
        return {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    }
    return {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
}

int nearestBitRate(const std::vector<int>& list, int wanted)
{
    int best = list.empty() ? wanted : list.front();
    for (int rate : list) {
        // Only a strictly nearer entry replaces best, so a tie keeps the earlier one: 36 in the
        // upper list gives 32, not 40. An empty list returns wanted.
        if (std::abs(static_cast<long>(rate) - wanted) < std::abs(static_cast<long>(best) - wanted)) {
            best = rate;
        }
    }
    return best;
}

void fitMP3BitRates(EncoderOptions& options, int samplesPerSec)
{
    const std::vector<int> list = mp3BitRateList(samplesPerSec);
    options.mp3BitRate = nearestBitRate(list, options.mp3BitRate);
    options.mp3BitRateVBRMin = nearestBitRate(list, options.mp3BitRateVBRMin);
    options.mp3BitRateVBRMax = nearestBitRate(list, options.mp3BitRateVBRMax);
}

}  // namespace tavisto
