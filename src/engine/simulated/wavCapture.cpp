/*
 * Writes a WAV file bit by bit, keeping it readable after every write. begin creates the file with
 * a RIFF header whose data size is 0 and whose RIFF size already covers the header. Each append
 * writes the bytes at the end of the file, then rewrites the RIFF size at offset 4 and the data
 * size in the header's last 4 bytes, and flushes. headerBytes_ and dataBytes_ carry that layout
 * from one call to the next.
 */
#include "engine/simulated/wavCapture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tavisto {

namespace {

// Little-endian, low byte first, as WAV requires.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

void putId(std::vector<std::uint8_t>& b, const char* id)
{
    b.insert(b.end(), id, id + 4);
}

AudioError fileError(const std::string& path)
{
    // errno may be 0 after a failed stdio call; EIO stands in then.
    const int e = errno ? errno : EIO;
    return {e, path + ": " + std::strerror(e)};
}

}  // namespace

WavCapture::~WavCapture()
{
    if (file_) {
        std::fclose(file_);
    }
}

bool WavCapture::begin(const WaveFormat& format, AudioError& err)
{
    // A later begin with the same format writes nothing; the file keeps growing.
    if (file_) {
        if (format != format_) {
            err = {EINVAL, path_ + ": already holds another format"};
            return false;
        }
        return true;
    }
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) {
        err = fileError(path_);
        return false;
    }
    format_ = format;
    const bool adpcm = format.wFormatTag == WAVE_FORMAT_IMA_ADPCM;
    std::vector<std::uint8_t> h;
    putId(h, "RIFF");
    put32(h, 0);
    putId(h, "WAVE");
    putId(h, "fmt ");
    // The fmt body is 16 bytes for PCM; IMA ADPCM adds a 2-byte extra size and the samples per
    // block, giving 20.
    put32(h, adpcm ? 20 : 16);
    put16(h, static_cast<std::uint16_t>(format.wFormatTag));
    put16(h, static_cast<std::uint16_t>(format.nChannels));
    put32(h, static_cast<std::uint32_t>(format.nSamplesPerSec));
    put32(h, static_cast<std::uint32_t>(format.nAvgBytesPerSec));
    put16(h, static_cast<std::uint16_t>(format.nBlockAlign));
    put16(h, static_cast<std::uint16_t>(format.wBitsPerSample));
    if (adpcm) {
        put16(h, 2);
        put16(h, static_cast<std::uint16_t>(format.wSamplesPerBlock));
    }
    putId(h, "data");
    put32(h, 0);
    // 44 bytes for PCM and 48 for IMA ADPCM; the data size field is the last 4 of them.
    headerBytes_ = static_cast<std::uint32_t>(h.size());
    // Valid from the start: a file into which nothing is played is an empty WAV.
    std::vector<std::uint8_t> riffSize;
    // The RIFF size leaves out the first 8 bytes, so an empty PCM file says 36.
    put32(riffSize, headerBytes_ - 8);
    std::copy(riffSize.begin(), riffSize.end(), h.begin() + 4);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size() || std::fflush(file_) != 0) {
        err = fileError(path_);
        return false;
    }
    return true;
}

bool WavCapture::append(const std::uint8_t* bytes, std::size_t n, AudioError& err)
{
    if (!file_) {
        err = {EBADF, path_ + ": not open"};
        return false;
    }
    std::vector<std::uint8_t> sizes;
    // For example, a PCM file after 1000 bytes have been appended gets a RIFF size of 36 + 1000 =
    // 1036 and a data size of 1000 at offset 40.
    put32(sizes, headerBytes_ - 8 + dataBytes_ + static_cast<std::uint32_t>(n));
    std::vector<std::uint8_t> dataSize;
    put32(dataSize, dataBytes_ + static_cast<std::uint32_t>(n));
    const bool ok = std::fseek(file_, 0, SEEK_END) == 0 && std::fwrite(bytes, 1, n, file_) == n &&
                    std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(sizes.data(), 1, 4, file_) == 4 &&
                    std::fseek(file_, static_cast<long>(headerBytes_) - 4, SEEK_SET) == 0 &&
                    std::fwrite(dataSize.data(), 1, 4, file_) == 4 && std::fflush(file_) == 0;
    if (!ok) {
        err = fileError(path_);
        return false;
    }
    // The count moves only when every write succeeded, so a failed append leaves the next one's
    // sizes based on the last good state.
    dataBytes_ += static_cast<std::uint32_t>(n);
    return true;
}

}  // namespace tavisto
