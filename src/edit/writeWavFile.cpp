/*
 * Builds a RIFF/WAVE header from a tape format and copies a song's bytes behind it into an
 * OutputFile. The range overload snapshots the tape and passes the snapshot to the song overload.
 * That overload checks the size limit, creates the file, writes the header, then copies the audio
 * in chunks. Between chunks it reports progress and polls for a cancel. The file is committed only
 * after the last chunk, and each failure reports through the message port and returns false.
 */
#include "edit/writeWavFile.h"

#include "edit/outputFile.h"
#include "tape/tape.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace tavisto {

namespace {

// Stores v little-endian, low byte first, the byte order of every RIFF field.
void put16(std::vector<std::uint8_t>& h, std::size_t at, std::uint16_t v)
{
    h[at] = static_cast<std::uint8_t>(v);
    h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& h, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) {
        h[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

// Copies exactly four bytes and writes no terminator, so id must be a four-character chunk tag
// such as "fmt ".
void putId(std::vector<std::uint8_t>& h, std::size_t at, const char* id)
{
    std::memcpy(h.data() + at, id, 4);
}

}  // namespace

std::vector<std::uint8_t> wavFileHeader(const WaveFormat& f, std::uint32_t n)
{
    const bool adpcm = f.wFormatTag == WAVE_FORMAT_IMA_ADPCM;
    const std::uint32_t fmtSize = adpcm ? 20 : 18;
    // The whole 20-byte format record goes in; for PCM the "fact" chunk then
    // covers its last two bytes.
    std::vector<std::uint8_t> h(40 + fmtSize + 2, 0);
    // The buffer starts two bytes longer than the result and is trimmed at the end. The RIFF size
    // n + fmtSize + 32 is the final length minus the 8 bytes of "RIFF" and its size field: PCM
    // gives 58 + n - 8 = n + 50, ADPCM 60 + n - 8 = n + 52.
    putId(h, 0, "RIFF");
    put32(h, 4, n + fmtSize + 32);
    putId(h, 8, "WAVE");
    putId(h, 12, "fmt ");
    put32(h, 16, fmtSize);
    put16(h, 20, static_cast<std::uint16_t>(f.wFormatTag));
    put16(h, 22, static_cast<std::uint16_t>(f.nChannels));
    put32(h, 24, static_cast<std::uint32_t>(f.nSamplesPerSec));
    put32(h, 28, static_cast<std::uint32_t>(f.nAvgBytesPerSec));
    put16(h, 32, static_cast<std::uint16_t>(f.nBlockAlign));
    put16(h, 34, static_cast<std::uint16_t>(f.wBitsPerSample));
    put16(h, 36, static_cast<std::uint16_t>(f.cbSize));
    put16(h, 38, static_cast<std::uint16_t>(f.wSamplesPerBlock));
    // The fact chunk follows the fmt body. For PCM it starts at 38 and overwrites the
    // wSamplesPerBlock just written; for ADPCM it starts at 40.
    const std::size_t fact = 20 + fmtSize;
    // A zero or negative block align counts as 1, so the frame count never divides by zero.
    const double align = f.nBlockAlign > 0 ? f.nBlockAlign : 1;
    std::uint32_t frames = 0;
    if (adpcm) {
        // Only whole blocks count. n = 4100 with nBlockAlign 1024 and 1017 samples per block gives
        // floor(4.004) * 1017 = 4068; the trailing partial block adds nothing.
        frames = static_cast<std::uint32_t>(std::floor(n / align) * static_cast<std::uint16_t>(f.wSamplesPerBlock));
    } else {
        // PCM frames are bytes over block align, rounded: 1764000 bytes of 16-bit stereo (align 4)
        // give 441000.
        frames = static_cast<std::uint32_t>(std::nearbyint(n / align));
    }
    putId(h, fact, "fact");
    put32(h, fact + 4, 4);
    put32(h, fact + 8, frames);
    putId(h, fact + 12, "data");
    put32(h, fact + 16, n);
    // Drops the spare tail, leaving 58 bytes for PCM and 60 for ADPCM.
    h.resize(fact + 20);
    return h;
}

bool writeWavFile(ExportIo& io, double start, double end, const std::string& path)
{
    // Checked before the snapshot, so an oversized range costs none; the song overload checks
    // again for callers that pass a snapshot directly.
    if (end - start >= kWavLimitBytes) {
        io.port.myMsgBox("作成できるWAVファイルの大きさは2Gバイトまでです。", vbOKOnly, "");
        return false;
    }
    SongSource song;
    if (!snapshotSong(io.tape, start, end, song)) {
        return false;
    }
    return writeWavFile(io, song, path);
}

bool writeWavFile(ExportIo& io, const SongSource& song, const std::string& path)
{
    MessagePort& port = io.port;
    const double total = song.bytes;
    if (total >= kWavLimitBytes) {
        port.myMsgBox("作成できるWAVファイルの大きさは2Gバイトまでです。", vbOKOnly, "");
        return false;
    }
    OutputFile file;
    if (!file.create(path)) {
        port.myMsgBox("ファイル" + path + "が開けません " + std::strerror(errno), vbOKOnly, "");
        return false;
    }
    // The limit check above keeps the size below 2^31, so it fits the header's 32-bit fields.
    const std::vector<std::uint8_t> header = wavFileHeader(song.format, static_cast<std::uint32_t>(total));
    if (!file.write(header.data(), header.size())) {
        port.myMsgBox("WriteFile failed err=" + std::to_string(errno), vbOKOnly, "");
        return false;
    }
    SongReader reader;
    if (!reader.open(song)) {
        port.myMsgBox("ファイル" + song.tapePath + "が開けません " + std::strerror(errno), vbOKOnly, "");
        return false;
    }
    // The tape's bytes are the file's data: the kernel copies them, in steps
    // of the transfer size that keep the progress and the cancel moving.
    const std::size_t chunk = io.transferBytes > 0 ? io.transferBytes : std::size_t{8} << 20;
    double done = 0;
    // An empty song skips the loop and leaves a header-only file, so progress never divides by a
    // zero total.
    while (done < total) {
        io.progress.setProgress(static_cast<int>(done * 100 / total));
        if (io.progress.cancelled()) {
            file.discard();
            port.myMsgBox("中断されました", vbOKOnly, "");
            return false;
        }
        const std::size_t n = static_cast<std::size_t>(std::min(static_cast<double>(chunk), total - done));
        bool readFailed = false;
        const std::size_t got = reader.copyTo(file, n, readFailed);
        if (got < n) {
            // errno is saved before discard can change it. A short count with a read failure or
            // errno 0 is reported as a read error; any other errno is reported as a write error.
            const int e = errno;
            file.discard();
            if (readFailed || e == 0) {
                port.myMsgBox("writeWavFile: readFromFile Error.retCount = " + std::to_string(got), vbOKOnly, "");
            } else {
                port.myMsgBox("WriteFile failed err=" + std::to_string(e) + " " + std::strerror(e), vbOKOnly, "");
            }
            return false;
        }
        done += static_cast<double>(n);
    }
    if (!file.commit()) {
        const int e = errno;
        port.myMsgBox("WriteFile failed err=" + std::to_string(e) + " " + std::strerror(e), vbOKOnly, "");
        return false;
    }
    io.progress.setProgress(100);
    return true;
}

}  // namespace tavisto
