/*
 * Offers the Opus bit-rate menu and writes one song as Opus by giving writeEncodedSong an encoder
 * whose init call carries the chosen rate. The driver form takes a snapshot of the song from the
 * tape on the UI thread and then calls the form that touches no tape.
 */
#include "edit/opusExport.h"

#include "edit/writeEncodedSong.h"
#include "native/opusEncoder.h"
#include "tape/tape.h"

namespace tavisto {
namespace {

const std::int32_t kOpusBitRates[] = {32, 48, 64, 96, 128, 160, 192, 256};

}  // namespace

const std::int32_t* opusBitRates(std::size_t& count)
{
    count = sizeof kOpusBitRates / sizeof kOpusBitRates[0];
    return kOpusBitRates;
}

std::int32_t opusBitRateFor(std::int32_t settingKbps, int channels)
{
    // A mono song gets half the setting, by integer division: a setting of 96 gives 48 kbps, one
    // of 32 gives 16.
    return channels == 1 ? settingKbps / 2 : settingKbps;
}

bool writeOpusFile(const SongSource& song, const std::string& path, const SongTags& tags, std::int32_t kbps,
                   ProgressPort& progress, MessagePort& port)
{
    // The lambda fits OpusInitEncoder to the five-argument init call PcmEncoderCalls takes and
    // binds kbps into it.
    const PcmEncoderCalls encoder{[kbps](int channels, int rate, int bits, const char* file,
                                         const char* const* comments) {
                                      return OpusInitEncoder(channels, rate, bits, file, kbps, comments);
                                  },
                                  OpusWriteSamples, OpusCloseEncoder};
    return writeEncodedSong(song, path, tags, encoder, progress, port, "writeOpusFile");
}

bool writeOpusFile(ExportIo& io, double start, double end, const std::string& path, const std::string& track)
{
    SongSource song;
    if (!snapshotSong(io.tape, start, end, song)) {
        return false;
    }
    return writeOpusFile(song, path, songTagsAt(io.tape, start, track),
                         opusBitRateFor(io.encoder.opusBitRate, io.tape.format.nChannels), io.progress, io.port);
}

}  // namespace tavisto
