// The tape store against the system tools that do the same work: opening the
// largest header and writing it back against cat reading those bytes, and
// appending 1 GiB through the cache against dd writing with O_DIRECT. Files go
// to $TAVISTO_BENCH_DIR (default /tmp), so both sides use the same disk.
#include "base/settings.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeHeader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace tavisto {
namespace {

class SilentPort : public MessagePort {
public:
    int myMsgBox(const std::string& text, int, const std::string&) override { return say(text); }
    int systemMsgBox(const std::string& text, int, const std::string&) override { return say(text); }

private:
    static int say(const std::string& text)
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return vbYes;
    }
};

std::string benchDir()
{
    const char* d = std::getenv("TAVISTO_BENCH_DIR");
    return d && *d ? d : "/tmp";
}

// Runs a command with its output thrown away; false when it failed.
bool run(std::vector<std::string> args, const std::string& out = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return err == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Deck {
    SilentPort port;
    TapeOwner owner;
    Settings settings;
    NewTapeSettings newTape{true, 32767, 32767};
    Tape tape{port, owner, settings, newTape};
};

const std::string& bigTape()
{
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
        std::string bytes(tapeHeaderLength(true, 32767, 32767), '\0');
        in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
        std::ofstream(p + ".header", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

void BM_OpenHeaderAndWriteBack(benchmark::State& state)
{
    const std::string path = bigTape();
    Deck d;
    for (auto _ : state) {
        if (!d.tape.openTapeFile(path, false)) {
            state.SkipWithError("open failed");
            break;
        }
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

void BM_Append1GiB(benchmark::State& state)
{
    const std::string path = benchDir() + "/tavisto-bench-append.tap";
    const std::vector<unsigned char> piece(65536, 0);
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(path.c_str());
        Deck d;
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
    state.SetBytesProcessed(state.iterations() * APPEND_BYTES);
}
BENCHMARK(BM_Append1GiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_DdDirect1GiB(benchmark::State& state)
{
    const std::string path = benchDir() + "/tavisto-bench-dd.out";
    for (auto _ : state) {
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
