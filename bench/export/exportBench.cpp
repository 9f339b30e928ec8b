// Exports a one-hour 44.1 kHz stereo tape of ten songs as WAV files and times
// it against cp of one file of the same size on the same disk, both starting
// from a cold page cache. Prints the seconds of each run as
//   export S
//   cp S
// for bench/run-export to turn into a ratio.
#include "base/messagePort.h"
#include "base/settings.h"
#include "base/speechPort.h"
#include "edit/exportDriver.h"
#include "tape/markers.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tavisto;

class Port : public MessagePort {
public:
    int myMsgBox(const std::string& text, int, const std::string&) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return vbNo;
    }
    int systemMsgBox(const std::string& text, int s, const std::string& c) override { return myMsgBox(text, s, c); }
};

constexpr double kBytes = 3600.0 * 176400;  // one hour

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Writes the file out and drops it from the page cache, so the next read
// comes from the disk.
void coldCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void removeFolder(const std::string& folder)
{
    const std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0) {
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string tapePath = dir + "/export-bench.tap";
    const std::string plain = dir + "/export-bench.raw";
    const std::string out = dir + "/export-bench-out";

    Port port;
    DeckState deck;
    TapeView view;
    Settings settings;
    NewTapeSettings newTape{true, 64, 64};
    Tape tape(port, deck, settings, newTape);
    Markers markers(tape, deck, view, port, settings);
    Undo undo(tape, markers, deck, view, port);

    ::unlink(tapePath.c_str());
    if (!tape.newTapeFile(tapePath)) {
        return 1;
    }
    tape.setBufferBytes(176400);
    std::vector<unsigned char> second(176400);
    for (std::size_t i = 0; i < second.size(); ++i) {
        second[i] = static_cast<unsigned char>(i * 13 + (i >> 7));
    }
    if (!tape.beginAppend(176400, APPEND_RECORDING)) {
        return 1;
    }
    for (int s = 0; s < 3600; ++s) {
        if (!tape.appendBytes(second.data(), static_cast<std::int32_t>(second.size()))) {
            return 1;
        }
    }
    tape.finishRecordBlock();
    for (int k = 0; k < 10; ++k) {
        markers.setComment(markers.insertMarker(MARKER_SONG, k * kBytes / 10, false, false, true),
                           "song" + std::to_string(k));
    }
    if (!tape.flushAllCash()) {
        return 1;
    }

    // The peer's file, the same size, written as plainly as possible.
    {
        const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<unsigned char> chunk(176400 * 10);
        for (double done = 0; done < kBytes; done += static_cast<double>(chunk.size())) {
            if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
                return 1;
            }
        }
        ::close(fd);
    }

    ExportRequest request;
    request.folder = out;
    request.songs = ExportSongs::All;
    request.overwrite = OverwriteRule::Always;
    std::vector<std::uint8_t> transfer(524288);
    ExportIo io{tape, port, silentSpeech(), quietProgress(), transfer.data(), transfer.size()};
    ExportDriver driver(io, markers, undo, deck, view);

    for (int r = 0; r < runs; ++r) {
        removeFolder(out);
        ::mkdir(out.c_str(), 0755);
        ::sync();
        coldCache(tapePath);
        double t0 = now();
        if (!runExport(driver, undo, request, {}, false)) {
            return 1;
        }
        std::printf("export %.3f\n", now() - t0);

        const std::string copy = out + "/copy.raw";
        ::sync();
        coldCache(plain);
        t0 = now();
        const std::string command = "cp '" + plain + "' '" + copy + "'";
        if (std::system(command.c_str()) != 0) {
            return 1;
        }
        std::printf("cp %.3f\n", now() - t0);
        std::fflush(stdout);
    }
    removeFolder(out);
    tape.closeTapeFile();
    ::unlink(tapePath.c_str());
    ::unlink(plain.c_str());
    return 0;
}
