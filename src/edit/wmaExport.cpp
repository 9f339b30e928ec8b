#include "edit/wmaExport.h"

#include "base/lib.h"
#include "edit/outputFile.h"
#include "edit/songChunks.h"
#include "native/nativeMessage.h"
#include "native/wmaEncoder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavisto {
namespace {

// The encoder shows its failures through the library's message handler;
// while a writer runs they go to its port, on whatever thread it runs.
thread_local MessagePort* messageTarget = nullptr;

void toMessageTarget(const char* text, const char* caption)
{
    if (messageTarget) {
        messageTarget->systemMsgBox(text, vbOKOnly, caption ? caption : "");
    }
}

class EncoderMessages {
public:
    explicit EncoderMessages(MessagePort& port) : previous_(messageTarget)
    {
        messageTarget = &port;
        setThreadNativeMessageHandler(toMessageTarget);
    }
    ~EncoderMessages()
    {
        messageTarget = previous_;
        setThreadNativeMessageHandler(previous_ ? toMessageTarget : nullptr);
    }
    EncoderMessages(const EncoderMessages&) = delete;
    EncoderMessages& operator=(const EncoderMessages&) = delete;

private:
    MessagePort* previous_;
};

const std::int32_t kWmaBitRates[] = {6, 20, 32, 64, 96, 128};

}  // namespace

const std::int32_t* wmaBitRates(std::size_t& count)
{
    count = sizeof kWmaBitRates / sizeof kWmaBitRates[0];
    return kWmaBitRates;
}

bool writeWMAFile(const SongSource& song, const std::string& path, const std::string& track, std::int32_t kbps,
                  ProgressPort& progress, MessagePort& port)
{
    EncoderMessages messages(port);
    const WaveFormat& f = song.format;
    const int bits = f.wFormatTag == WAVE_FORMAT_PCM ? f.wBitsPerSample : 0;  // ADPCM is no PCM input
    const std::string encoded = temporaryBeside(path);
    auto abandon = [&encoded]() {
        WMACloseEncoder();
        ::unlink(encoded.c_str());
        return false;
    };
    if (WMAInitEncoder(f.nChannels, f.nSamplesPerSec, bits, encoded.c_str(), kbps, track.c_str()) != 0) {
        return abandon();
    }
    auto encode = [](const std::uint8_t* data, std::size_t n) {
        return WMAWriteSamples(data, static_cast<std::int32_t>(n)) == 0;
    };
    if (feedSong(song, progress, port, "writeWMAFile", encode) != ChunkResult::DONE) {
        return abandon();
    }
    // A file the encoder could not finish is no export.
    if (WMACloseEncoder() != 0) {
        ::unlink(encoded.c_str());
        return false;
    }
    if (::rename(encoded.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(encoded.c_str());
        port.myMsgBox("ファイル" + path + "が開けません " + why, vbOKOnly, "");
        return false;
    }
    return true;
}

bool writeWMAFile(ExportIo& io, double start, double end, const std::string& path, const std::string& track)
{
    SongSource song;
    if (!snapshotSong(io.tape, start, end, song)) {
        return false;
    }
    return writeWMAFile(song, path, track, io.settings ? io.settings->wmaBitRate : 64, io.progress, io.port);
}

}  // namespace tavisto
