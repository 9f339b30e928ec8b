#include "tape/tapeTime.h"

#include "base/lib.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tavisto {

std::string formatTapeTime(double bytes, double bytesPerSecond)
{
    if (!(bytesPerSecond > 0) || !std::isfinite(bytes) || bytes <= 0) {
        return "00:00:00.0";
    }
    // Whole byte counts are divided exactly: in floating point 0.3 s worth of
    // bytes can come out as 2.999... tenths and show as ".2".
    std::int64_t tenths;
    const double rate = std::nearbyint(bytesPerSecond);
    if (bytes < 9e15 && bytes == std::floor(bytes) && rate == bytesPerSecond) {
        tenths = static_cast<std::int64_t>(bytes) * 10 / static_cast<std::int64_t>(rate);
    } else {
        tenths = static_cast<std::int64_t>(std::floor(bytes / bytesPerSecond * 10));
    }
    const long long h = tenths / 36000;
    tenths -= h * 36000;
    const long long m = tenths / 600;
    tenths -= m * 600;
    const long long s = tenths / 10;
    tenths -= s * 10;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%lld", h, m, s, static_cast<long long>(tenths));
    return buffer;
}

std::string formatSongNo(int songNo)
{
    return formatNo3(songNo + 1);
}

}  // namespace tavisto
