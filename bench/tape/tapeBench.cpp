// The tape store against the system tools that do the same work: opening the
// largest header and writing it back against cat reading those bytes, and
// appending 1 GiB through the cache against dd writing with O_DIRECT. Files go
// to $TAVISTO_BENCH_DIR (default /tmp), so both sides use the same disk.
#include "base/settings.h"
#include "benchTools.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeHeader.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using bench::SilentPort;
using bench::benchDir;
using bench::run;

// Members are built in declaration order, so port, owner, settings and newTape exist before tape
// is given them.
struct Deck {
    SilentPort port;
    TapeOwner owner;
    Settings settings;
    NewTapeSettings newTape{true, 32767, 32767};
    Tape tape{port, owner, settings, newTape};
};

const std::string& bigTape()
{
    // The static lambda builds the tape once per process, and later calls return the same path.
    // Any old file is removed first so newTapeFile starts from scratch.
    static const std::string path = [] {
        const std::string p = benchDir() + "/tavisto-bench-header.tap";
        ::unlink(p.c_str());
        Deck d;
        if (!d.tape.newTapeFile(p)) {
            std::abort();
        }
        d.tape.closeTapeFile();
        // cat reads exactly the header's bytes.
        std::ifstream in(p, std::ios::binary);
        // The length comes from the same three values as Deck's NewTapeSettings, so the copy that
        // cat reads holds exactly the header's bytes.
        std::string bytes(tapeHeaderLength(true, 32767, 32767), '\0');
        in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
        std::ofstream(p + ".header", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

// bigTape and the Deck are set up before the loop, so only the open and the close with its
// write-back are timed.
void BM_OpenHeaderAndWriteBack(benchmark::State& state)
{
    const std::string path = bigTape();
    Deck d;
    for (auto _ : state) {
        if (!d.tape.openTapeFile(path, false)) {
            state.SkipWithError("open failed");
            break;
        }
        // Set again in every round so that each close has a modified header to write back.
        d.tape.headerIsModified = true;
        d.tape.closeTapeFile();
    }
}
BENCHMARK(BM_OpenHeaderAndWriteBack)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CatHeader(benchmark::State& state)
{
    const std::string header = bigTape() + ".header";
    for (auto _ : state) {
        if (!run({"cat", header})) {
            state.SkipWithError("cat failed");
            break;
        }
    }
}
BENCHMARK(BM_CatHeader)->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr std::int64_t APPEND_BYTES = std::int64_t{1} << 30;

// Each round's setup (a fresh file, new settings, a 64 KiB buffer) is paused; only the appends,
// finishRecordBlock and closeTapeFile are timed. 1 GiB / 64 KiB = 16384 appends.
void BM_Append1GiB(benchmark::State& state)
{
    const std::string path = benchDir() + "/tavisto-bench-append.tap";
    const std::vector<unsigned char> piece(65536, 0);
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(path.c_str());
        Deck d;
        // Replaced after the Tape was built with newTape and before newTapeFile is called.
        d.newTape = {false, 256, 256};
        d.tape.setBufferBytes(65536);
        if (!d.tape.newTapeFile(path) || !d.tape.beginAppend(65536, APPEND_RECORDING)) {
            state.SkipWithError("tape failed");
            break;
        }
        state.ResumeTiming();
        for (std::int64_t done = 0; done < APPEND_BYTES; done += 65536) {
            if (!d.tape.appendBytes(piece.data(), 65536)) {
                state.SkipWithError("append failed");
                break;
            }
        }
        d.tape.finishRecordBlock();
        d.tape.closeTapeFile();
    }
    ::unlink(path.c_str());
    // Reporting iterations × 1 GiB makes the output show a throughput.
    state.SetBytesProcessed(state.iterations() * APPEND_BYTES);
}
// Wall time is used because the work is mostly disk I/O; two iterations keep the run short.
BENCHMARK(BM_Append1GiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_DdDirect1GiB(benchmark::State& state)
{
    const std::string path = benchDir() + "/tavisto-bench-dd.out";
    for (auto _ : state) {
        // 8192 blocks of 128 KiB is 1 GiB, the same as APPEND_BYTES. oflag=direct skips the page
        // cache, and run discards dd's output.
        if (!run({"dd", "if=/dev/zero", "of=" + path, "bs=128k", "count=8192", "oflag=direct"})) {
            state.SkipWithError("dd failed");
            break;
        }
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(state.iterations() * APPEND_BYTES);
}
BENCHMARK(BM_DdDirect1GiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace tavisto

BENCHMARK_MAIN();
