#include "edit/wmaExport.h"

#include "base/lib.h"
#include "edit/songChunks.h"
#include "native/nativeMessage.h"
#include "native/wmaEncoder.h"

#include <unistd.h>

#include <cerrno>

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

bool writeWMAFile(const SongExtents& song, const std::string& path, const std::string& track, std::int32_t kbps,
                  ProgressPort& progress, MessagePort& port)
{
    EncoderMessages messages(port);
    const WaveFormat& f = song.format;
    const int bits = f.wFormatTag == WAVE_FORMAT_PCM ? f.wBitsPerSample : 0;  // ADPCM is no PCM input
    if (WMAInitEncoder(f.nChannels, f.nSamplesPerSec, bits, path.c_str(), kbps, track.c_str()) != 0) {
        WMACloseEncoder();
        return false;
    }
    SongReader reader(song);
    if (!reader.open()) {
        const std::string why = systemErrorText(errno);
        WMACloseEncoder();
        port.myMsgBox("ファイル" + song.tapePath + "が開けません " + why, vbOKOnly, "");
        return false;
    }
    auto encode = [](const unsigned char* data, std::int32_t n) { return WMAWriteSamples(data, n) == 0; };
    std::int32_t got = 0;
    switch (copySongInChunks(reader, song, progress, encode, got)) {
    case ChunkResult::DONE:
        break;
    case ChunkResult::CANCELLED:
        WMACloseEncoder();
        ::unlink(path.c_str());
        port.myMsgBox("中断されました", vbOKOnly, "");
        return false;
    case ChunkResult::SHORT_READ:
        WMACloseEncoder();
        port.myMsgBox("writeWMAFile: readFromFile Error.retCount = " + std::to_string(got), vbOKOnly, "");
        return false;
    case ChunkResult::SINK_FAILED:
        WMACloseEncoder();
        return false;
    }
    // A file the encoder could not finish is no export.
    return WMACloseEncoder() == 0;
}

bool writeWMAFile(Tape& tape, double start, double end, const std::string& path, const std::string& track,
                  std::int32_t kbps, ProgressPort& progress, MessagePort& port)
{
    SongExtents song;
    if (!snapshotSong(tape, start, end, song)) {
        return false;
    }
    return writeWMAFile(song, path, track, kbps, progress, port);
}

}  // namespace tavisto
