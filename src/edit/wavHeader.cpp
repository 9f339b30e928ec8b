#include "edit/wavHeader.h"

#include "engine/waveFormatChoice.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavisto {

namespace {

constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
// The tail of KSDATAFORMAT_SUBTYPE_PCM after its leading format tag.
constexpr unsigned char pcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool readAt(int fd, std::uint64_t pos, void* buffer, std::size_t n)
{
    auto* p = static_cast<unsigned char*>(buffer);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(pos));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        p += got;
        pos += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool fourCC(int fd, std::uint64_t pos, const char* id)
{
    char got[4];
    return readAt(fd, pos, got, 4) && std::memcmp(got, id, 4) == 0;
}

// The 20 bytes of a format record as a tape stores them; bytes beyond the
// file or the chunk read as zero, as the record of a 16-byte chunk has no
// cbSize of its own.
WaveFormat formatRecord(const unsigned char* p)
{
    WaveFormat f;
    f.wFormatTag = static_cast<std::int16_t>(u16(p));
    f.nChannels = static_cast<std::int16_t>(u16(p + 2));
    f.nSamplesPerSec = static_cast<std::int32_t>(u32(p + 4));
    f.nAvgBytesPerSec = static_cast<std::int32_t>(u32(p + 8));
    f.nBlockAlign = static_cast<std::int16_t>(u16(p + 12));
    f.wBitsPerSample = static_cast<std::int16_t>(u16(p + 14));
    f.cbSize = static_cast<std::int16_t>(u16(p + 16));
    f.wSamplesPerBlock = static_cast<std::int16_t>(u16(p + 18));
    return f;
}

std::string unsupported(const WaveFormat& f)
{
    return "このWAVファイルはサポートされていません。nChannels = " + std::to_string(f.nChannels) +
           " nSamplesPerSec = " + std::to_string(f.nSamplesPerSec) +
           " wBitsPerSample = " + std::to_string(f.wBitsPerSample);
}

// Why a tape cannot hold f, "" when it can. Channels, rate and sample size
// outside a tape's are named together; otherwise the field that differs from
// the tape's derivation is named. nAvgBytesPerSec of IMA ADPCM only informs,
// and writers round it where the tape truncates: within the tolerance a
// tape header is opened with, it becomes the tape's value.
std::string tapeFormatRefusal(WaveFormat& f)
{
    const bool adpcm = f.wFormatTag == WAVE_FORMAT_IMA_ADPCM;
    if (f.nChannels < 1 || f.nChannels > 2 || f.nSamplesPerSec < 8000 || f.nSamplesPerSec > 48000 ||
        (!adpcm && f.wBitsPerSample != 8 && f.wBitsPerSample != 16)) {
        return unsupported(f);
    }
    WaveFormat derived = f;
    completeWaveFormat(derived);
    if (adpcm && findWaveFormatDamage(f).empty()) {
        f.nAvgBytesPerSec = derived.nAvgBytesPerSec;
    }
    const struct {
        const char* name;
        std::int64_t file, tape;
    } fields[] = {
        {"wBitsPerSample", f.wBitsPerSample, derived.wBitsPerSample},
        {"nBlockAlign", f.nBlockAlign, derived.nBlockAlign},
        {"wSamplesPerBlock", f.wSamplesPerBlock, derived.wSamplesPerBlock},
        {"nAvgBytesPerSec", f.nAvgBytesPerSec, derived.nAvgBytesPerSec},
    };
    for (const auto& field : fields) {
        if (field.file != field.tape) {
            return std::string("このWAVファイルはサポートされていません。") + field.name + " = " +
                   std::to_string(field.file) + "（テープでは " + std::to_string(field.tape) + "）";
        }
    }
    return {};
}

// "RIFF" … "WAVE"; riffSize is the size the RIFF header declares.
bool readRiffHeader(int fd, std::uint32_t& riffSize, std::string& message)
{
    if (fourCC(fd, 0, "RF64")) {
        message = "RF64形式のWAVファイルは読みこめません。";
        return false;
    }
    if (!fourCC(fd, 0, "RIFF")) {
        message = "WAVファイルではありません。（エラー1）";
        return false;
    }
    unsigned char sizeBytes[4] = {};
    readAt(fd, 4, sizeBytes, 4);
    riffSize = u32(sizeBytes);
    if (!fourCC(fd, 8, "WAVE")) {
        message = "WAVファイルではありません。（エラー2）";
        return false;
    }
    return true;
}

// Where the "fmt " chunk starts. Writers put chunks of their own before it
// (ffmpeg's JUNK, kept for a later RF64 header; a broadcast WAV's bext); they
// are skipped, each padded to a word. Audio before its format is not read.
bool findFormatChunk(int fd, std::uint64_t fileSize, std::uint64_t& fmtAt, std::string& message)
{
    fmtAt = 12;
    for (;;) {
        unsigned char head[8];
        if (fmtAt + 8 > fileSize || !readAt(fd, fmtAt, head, 8) || std::memcmp(head, "data", 4) == 0) {
            message = "正しいWAVファイルではありません。（エラー3）";
            return false;
        }
        if (std::memcmp(head, "fmt ", 4) == 0) {
            return true;
        }
        const std::uint32_t size = u32(head + 4);
        fmtAt += 8 + static_cast<std::uint64_t>(size) + (size & 1);
    }
}

// The format of a record of s bytes as the tape takes it: PCM (also in the
// extensible record) or IMA ADPCM.
bool takeFormatTag(WaveFormat& f, std::uint32_t s, const unsigned char* body, std::string& message)
{
    const auto tag = static_cast<std::uint16_t>(f.wFormatTag);
    if (tag == WAVE_FORMAT_IMA_ADPCM) {
        if (s != 20) {
            message = "正しいWAVファイルではありません。（エラー4） wavFormatSize = " + std::to_string(s);
            return false;
        }
    } else if (tag == WAVE_FORMAT_PCM) {
        if (s != 16 && s != 18) {
            message = "正しいWAVファイルではありません。（エラー5）waveFormatSize = " + std::to_string(s);
            return false;
        }
        f.cbSize = 0;
        f.wSamplesPerBlock = 0;
    } else if (tag == WAVE_FORMAT_EXTENSIBLE && s >= 40 && u16(body + 16) >= 22 &&
               u16(body + 24) == WAVE_FORMAT_PCM && std::memcmp(body + 26, pcmSubFormatTail, 14) == 0 &&
               u16(body + 18) >= 1 && u16(body + 18) <= u16(body + 14)) {
        // PCM in the extensible record: the container size is the sample size
        // the bytes have; fewer valid bits are still those bytes.
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.cbSize = 0;
        f.wSamplesPerBlock = 0;
    } else {
        message = "このWAVファイルはサポートされていません。wFormatTag = " + std::to_string(tag);
        return false;
    }
    return true;
}

// The "fmt " chunk at fmtAt; recordSize is the size it declares.
bool readFormatChunk(int fd, std::uint64_t fileSize, std::uint64_t fmtAt, WaveFormat& f, std::uint32_t& recordSize,
                     std::string& message)
{
    const std::uint64_t record = fmtAt + 8;
    unsigned char sizeBytes[4] = {};
    if (!readAt(fd, fmtAt + 4, sizeBytes, 4)) {
        message = "正しいWAVファイルではありません。（エラー6）t2=" + std::to_string(record);
        return false;
    }
    const std::uint32_t s = u32(sizeBytes);
    recordSize = s;
    if (fileSize < record + std::min<std::uint64_t>(s, 16)) {
        message = "正しいWAVファイルではありません。（エラー6）t2=" + std::to_string(record + static_cast<std::uint64_t>(s));
        return false;
    }
    // The record and, for the extensible form, its sub-format; only what the
    // chunk holds is taken, the rest reads as zero.
    unsigned char body[40] = {};
    const std::uint64_t bodyBytes = std::min<std::uint64_t>({s, sizeof body, fileSize > record ? fileSize - record : 0});
    if (!readAt(fd, record, body, static_cast<std::size_t>(bodyBytes))) {
        message = "正しいWAVファイルではありません。（エラー6）t2=" + std::to_string(record);
        return false;
    }
    f = formatRecord(body);
    if (!takeFormatTag(f, s, body, message)) {
        return false;
    }
    message = tapeFormatRefusal(f);
    return message.empty();
}

// The "data" chunk among the chunks from pos on, each padded to an even size.
bool findDataChunk(int fd, std::uint64_t fileSize, std::uint64_t pos, WavHeader& header, std::string& message)
{
    for (;;) {
        unsigned char chunk[8];
        if (pos + 8 > fileSize || !readAt(fd, pos, chunk, 8)) {
            message = "正しいWAVファイルではありません。（エラー6）t2=" + std::to_string(pos + 8);
            return false;
        }
        const std::uint32_t size = u32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            header.dataOffset = pos + 8;
            header.declaredLength = size;
            return true;
        }
        const std::uint64_t next = pos + 8 + size + (size & 1);
        if (next >= fileSize) {
            message = "正しいWAVファイルではありません。（エラー6）t2=" + std::to_string(next);
            return false;
        }
        pos = next;
    }
}

}  // namespace

bool sameRecordingFormat(const WaveFormat& a, const WaveFormat& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.nAvgBytesPerSec == b.nAvgBytesPerSec && a.nBlockAlign == b.nBlockAlign &&
           a.wBitsPerSample == b.wBitsPerSample &&
           (a.wFormatTag == WAVE_FORMAT_PCM || a.wSamplesPerBlock == b.wSamplesPerBlock);
}

bool isTapeFormat(const WaveFormat& f)
{
    // A tape whose header holds a format outside these limits no longer
    // opens, so an empty tape must never take one from a file.
    if (!findWaveFormatDamage(f).empty()) {
        return false;
    }
    WaveFormat derived = f;
    completeWaveFormat(derived);
    return sameRecordingFormat(f, derived);
}

bool readWavHeader(int fd, std::uint64_t fileSize, WavHeader& header, std::string& message)
{
    header = WavHeader();
    std::uint32_t riff = 0;
    std::uint64_t fmtAt = 0;
    WaveFormat f;
    std::uint32_t s = 0;
    if (!readRiffHeader(fd, riff, message) || !findFormatChunk(fd, fileSize, fmtAt, message) ||
        !readFormatChunk(fd, fileSize, fmtAt, f, s, message) ||
        !findDataChunk(fd, fileSize, fmtAt + 8 + static_cast<std::uint64_t>(s) + (s & 1), header, message)) {
        return false;
    }

    const std::uint64_t held = fileSize - header.dataOffset;
    std::uint64_t length = header.declaredLength;
    // A stream writer that never came back to fill in its sizes leaves 0 or
    // all ones in both; the audio then runs to the end of the file.
    const bool sizesUnknown = (riff == 0 || riff == 0xFFFFFFFFu) && (length == 0 || length == 0xFFFFFFFFu);
    if (sizesUnknown || length > held) {
        header.truncated = true;
        length = held;
    }
    header.dataLength = length / static_cast<std::uint64_t>(f.nBlockAlign) * static_cast<std::uint64_t>(f.nBlockAlign);
    header.format = f;
    if (header.dataLength == 0) {
        message = "このWAVファイルには音声が入っていません。";
        return false;
    }
    return true;
}

}  // namespace tavisto
