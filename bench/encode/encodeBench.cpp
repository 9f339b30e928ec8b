// Times the MP3, WMA, FLAC and Opus export of songs of a tape. `encode_bench
// DIR SECONDS SONGS` makes DIR/bench.tap with SONGS songs of SECONDS of 44.1
// kHz stereo and DIR/song.wav with the first song's PCM for the command-line
// peers, then prints, one per line, "mp3_one S", "wma_one S", "flac_one S",
// "opus_one S", "mp3_tape S", "flac_tape S" and "opus_tape S": the seconds
// of one song as MP3 (128 kbps, the default settings), as WMA (128 kbps), as
// FLAC (level 5) and as Opus (96 kbps), and of the whole tape as MP3, FLAC and
// Opus through the export driver, as a user exports it (all songs; they
// encode side by side on the cores).

#include "benchTools.h"
#include "base/messagePort.h"
#include "base/settings.h"
#include "edit/exportDriver.h"
#include "edit/exportFormats.h"
#include "edit/flacExport.h"
#include "edit/mp3Export.h"
#include "edit/opusExport.h"
#include "edit/parallelEncode.h"
#include "edit/wmaExport.h"
#include "tape/deckState.h"
#include "tape/markers.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeView.h"
#include "tape/undo.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tavisto;

class Deck : public DeckState {};
class View : public TapeView {};

// Something like music: a few partials that move, and a little noise.
std::vector<std::int16_t> music(std::size_t frames, unsigned seed)
{
    std::vector<std::int16_t> v(frames * 2);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 300);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100;
        const double base = 220 * std::pow(2.0, std::floor(std::fmod(t * 2, 12)) / 12);
        for (int c = 0; c < 2; ++c) {
            double s = 0;
            for (int k = 1; k <= 4; ++k) {
                s += std::sin(2 * M_PI * base * k * (1 + 0.003 * c) * t) * 4000 / k;
            }
            v[i * 2 + static_cast<std::size_t>(c)] = static_cast<std::int16_t>(s + noise(random));
        }
    }
    return v;
}

void put32(std::FILE* f, std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void writeWav(const std::string& path, const std::vector<std::int16_t>& pcm)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const auto n = static_cast<std::uint32_t>(pcm.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, n + 36);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    const unsigned char fmt[] = {1, 0, 2, 0};
    std::fwrite(fmt, 1, 4, f);
    put32(f, 44100);
    put32(f, 176400);
    const unsigned char align[] = {4, 0, 16, 0};
    std::fwrite(align, 1, 4, f);
    std::fwrite("data", 1, 4, f);
    put32(f, n);
    std::fwrite(pcm.data(), 2, pcm.size(), f);
    std::fclose(f);
}

template <typename F>
double seconds(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!f()) {
        std::fprintf(stderr, "encode_bench: an export failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: encode_bench DIR SECONDS SONGS\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto frames = static_cast<std::size_t>(std::atof(argv[2]) * 44100);
    const int songs = std::atoi(argv[3]);
    bench::SilentPort port;
    Deck deck;
    View view;
    Settings settings;
    NewTapeSettings newTape{true, 64, 64};
    Tape tape(port, deck, settings, newTape);
    Markers markers(tape, deck, view, port, settings);
    Undo undo(tape, markers, deck, view, port);
    const std::string tapePath = dir + "/bench.tap";
    std::remove(tapePath.c_str());
    if (!tape.newTapeFile(tapePath)) {
        return 1;
    }
    tape.setBufferBytes(17640);
    std::vector<double> starts;
    for (int k = 0; k < songs; ++k) {
        const std::vector<std::int16_t> pcm = music(frames, static_cast<unsigned>(k + 1));
        if (k == 0) {
            writeWav(dir + "/song.wav", pcm);
        }
        starts.push_back(tape.getTapeLength());
        if (!tape.beginAppend(17640, APPEND_RECORDING) ||
            !tape.appendBytes(pcm.data(), static_cast<std::int32_t>(pcm.size() * 2))) {
            return 1;
        }
        tape.finishRecordBlock();
    }
    for (int k = 0; k < songs; ++k) {
        markers.setComment(markers.insertMarker(MARKER_SONG, starts[static_cast<std::size_t>(k)], false, false, true),
                           "ours" + std::to_string(k + 1));
    }
    EncodeJob first;
    if (!snapshotSong(tape, 0, songs > 1 ? starts[1] : tape.getTapeLength(), first.song)) {
        return 1;
    }
    std::printf("mp3_one %.3f\n", seconds([&] {
                    return writeMP3File(first.song, dir + "/ours.mp3", "1", EncoderOptions{}, quietProgress(), port);
                }));
    std::printf("wma_one %.3f\n", seconds([&] {
                    return writeWMAFile(first.song, dir + "/ours.wma", "1", 128, quietProgress(), port);
                }));
    const SongTags tags{"ours1", "1", "bench", ""};
    std::printf("flac_one %.3f\n", seconds([&] {
                    return writeFLACFile(first.song, dir + "/ours.flac", tags, 5, quietProgress(), port);
                }));
    std::printf("opus_one %.3f\n", seconds([&] {
                    return writeOpusFile(first.song, dir + "/ours.opus", tags, 96, quietProgress(), port);
                }));
    first = EncodeJob{};
    std::vector<std::uint8_t> buffer(524288);
    for (const auto& [format, name] : {std::pair<int, const char*>{EXPORT_MP3, "mp3"}, {EXPORT_FLAC, "flac"},
                                       {EXPORT_OPUS, "opus"}}) {
        const std::string out = dir + "/tape-" + name;
        if (::mkdir(out.c_str(), 0755) != 0) {
            return 1;
        }
        ExportRequest request;
        request.folder = out;
        request.format = format;
        request.songs = ExportSongs::All;
        request.overwrite = OverwriteRule::Always;
        request.encoder.flacCompressionLevel = 5;
        request.encoder.opusBitRate = 96;
        ExportIo io{tape, port, silentSpeech(), quietProgress(), buffer.data(), buffer.size()};
        ExportDriver driver(io, markers, undo, deck, view);
        std::printf("%s_tape %.3f\n", name, seconds([&] { return runExport(driver, undo, request, {}, false); }));
        std::fflush(stdout);
    }
    tape.closeTapeFile();
    return 0;
}
