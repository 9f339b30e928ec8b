// Song edits on a 10-hour tape against cat reading its header. Edits re-link
// blocks and write the header back; they never copy audio, so their cost must
// not grow with the audio. The tape is a sparse file of the real size (10 h of
// 44.1 kHz 16-bit stereo, 6.35 GB) with 200 songs; files go to
// $TAVISTO_BENCH_DIR (default /tmp).
#include "base/settings.h"
#include "benchTools.h"
#include "edit/editDeck.h"
#include "edit/songDelete.h"
#include "edit/songJoin.h"
#include "edit/songMove.h"
#include "tape/newTapeSettings.h"
#include "tape/tapeHeader.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace tavisto {
namespace {

constexpr double TAPE_BYTES = 10.0 * 3600 * 176400;
constexpr int SONGS = 200;

using bench::SilentPort;
using bench::benchDir;
using bench::run;

struct Window {
    SilentPort port;
    DeckState deck;
    TapeView view;
    Settings settings;
    NewTapeSettings newTape{true, 1024, 1024};
    Tape tape{port, deck, settings, newTape};
    Markers markers{tape, deck, view, port, settings};
    Undo undo{tape, markers, deck, view, port};
    EditDeck w{tape, markers, undo, deck, view, port};
};

// The tape: one recorded block of 10 hours (its audio a hole in the file)
// cut into 200 songs.
const std::string& bigTape()
{
    static const std::string path = [] {
        const std::string p = benchDir() + "/tavisto-bench-edit.tap";
        ::unlink(p.c_str());
        Window d;
        if (!d.tape.newTapeFile(p)) {
            std::abort();
        }
        TapeBlock& b = d.tape.blocks[0];
        d.tape.removeFromFreeList(0);
        b.size = b.used = TAPE_BYTES;
        d.tape.addToFreeList(0);
        d.tape.timeList.addToListTail(0, d.port);
        if (::truncate(p.c_str(), static_cast<off_t>(b.fileOffset + b.size)) != 0) {
            std::abort();
        }
        for (int k = 0; k < SONGS; ++k) {
            d.markers.insertMarker(MARKER_SONG, d.tape.roundToNBlockAlign(TAPE_BYTES / SONGS * k), false, false, true);
        }
        d.tape.headerIsModified = true;
        d.tape.closeTapeFile();
        std::ifstream in(p, std::ios::binary);
        std::string bytes(tapeHeaderLength(true, 1024, 1024), '\0');
        in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
        std::ofstream(p + ".header", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

// One edit as the window makes it: the command with its undo bracket, then
// the header written back (made durable). The undo that restores the tape for
// the next round is not timed.
template <typename Edit>
void timeEdit(benchmark::State& state, Edit edit)
{
    Window d;
    if (!d.tape.openTapeFile(bigTape(), false)) {
        state.SkipWithError("open failed");
        return;
    }
    d.markers.linkMarkers();
    for (auto _ : state) {
        if (!edit(d.w) || !d.tape.writeBackHeader()) {
            state.SkipWithError("edit failed");
            break;
        }
        state.PauseTiming();
        d.undo.undo();
        state.ResumeTiming();
    }
    d.undo.undo();
    d.tape.closeTapeFile();
}

void BM_DeleteSong(benchmark::State& state)
{
    timeEdit(state, [](EditDeck& w) { return deleteSong(w, 100, false, false); });
}
BENCHMARK(BM_DeleteSong)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MoveSong(benchmark::State& state)
{
    timeEdit(state, [](EditDeck& w) { return moveSong(w, 10, 150); });
}
BENCHMARK(BM_MoveSong)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_JoinSongs(benchmark::State& state)
{
    timeEdit(state, [](EditDeck& w) { return joinWithNextSong(w, 100); });
}
BENCHMARK(BM_JoinSongs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

}  // namespace
}  // namespace tavisto

BENCHMARK_MAIN();
