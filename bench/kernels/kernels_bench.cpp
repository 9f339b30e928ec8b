// The level scan and the gain over 64 MiB of 16-bit stereo, beside memcpy of
// the same buffer: bytes per second of the buffer for each.

#include "native/kernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr size_t kBytes = 64u << 20;

// A loud tone with noise, every page touched before timing starts.
std::vector<int16_t>& samples()
{
    static std::vector<int16_t> buf = [] {
        std::vector<int16_t> b(kBytes / sizeof(int16_t));
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> noise(-500, 500);
        for (size_t i = 0; i < b.size(); ++i) {
            b[i] = static_cast<int16_t>(20000 * std::sin(static_cast<double>(i / 2) * 0.0627) + noise(rng));
        }
        return b;
    }();
    return buf;
}

void memcpyBuffer(benchmark::State& state)
{
    const std::vector<int16_t>& src = samples();
    std::vector<int16_t> dst(src.size(), 1);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

void getMinMaxStereoSint16Buffer(benchmark::State& state)
{
    const std::vector<int16_t>& buf = samples();
    const auto frames = static_cast<int32_t>(buf.size() / 2);
    for (auto _ : state) {
        int16_t r[4];
        getMinMaxStereoSint16(buf.data(), frames, &r[0], &r[1], &r[2], &r[3]);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

// In place, as the engine applies it; gains alternate so the signal neither
// dies out nor sticks at the clip.
void volumeSint16Buffer(benchmark::State& state)
{
    std::vector<int16_t> buf = samples();
    const auto count = static_cast<int32_t>(buf.size());
    double gain = 0.7;
    for (auto _ : state) {
        volumeSint16(buf.data(), count, gain);
        gain = 1.0 / gain;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

BENCHMARK(memcpyBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(getMinMaxStereoSint16Buffer)->Unit(benchmark::kMillisecond);
BENCHMARK(volumeSint16Buffer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
