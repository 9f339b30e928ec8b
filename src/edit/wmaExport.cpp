/*
 * Offers the WMA bit rates and writes a song as WMA by adapting the WMA encoder's three calls to
 * writeEncodedSong, which handles the temporary file, feeding and renaming.
 */
#include "edit/wmaExport.h"

#include "edit/writeEncodedSong.h"
#include "native/wmaEncoder.h"

namespace tavisto {
namespace {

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
    // init ignores the comment list and passes kbps and the track number instead. track is
    // captured by reference and must outlive the call, which holds for the call below.
    PcmEncoderCalls encoder{[&track, kbps](int channels, int rate, int bits, const char* file, const char* const*) {
                                return WMAInitEncoder(channels, rate, bits, file, kbps, track.c_str());
                            },
                            WMAWriteSamples, WMACloseEncoder};
    // With decodesAdpcm false, IMA ADPCM audio is handed to the encoder as it is stored, with the
    // tape's own bits per sample.
    encoder.decodesAdpcm = false;
    return writeEncodedSong(song, path, SongTags{}, encoder, progress, port, "writeWMAFile");
}

// Snapshots the song from the tape between start and end, then writes it at the bit rate chosen in
// io.encoder.
bool writeWMAFile(ExportIo& io, double start, double end, const std::string& path, const std::string& track)
{
    SongSource song;
    if (!snapshotSong(io.tape, start, end, song)) {
        return false;
    }
    return writeWMAFile(song, path, track, io.encoder.wmaBitRate, io.progress, io.port);
}

}  // namespace tavisto
