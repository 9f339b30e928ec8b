/*
 * Writes one song as FLAC by handing writeEncodedSong a set of FLAC encoder calls. The ExportIo
 * form first takes a snapshot of the song, so the encoding reads held data rather than the tape.
 */
#include "edit/flacExport.h"

#include "edit/writeEncodedSong.h"
#include "native/flacEncoder.h"

#include <algorithm>

namespace tavisto {

bool writeFLACFile(const SongSource& song, const std::string& path, const SongTags& tags, std::int32_t level,
                   ProgressPort& progress, MessagePort& port)
{
    // A level outside 0 … 8 is pulled in: 12 becomes 8, -1 becomes 0.
    level = std::clamp(level, kFlacLevelMin, kFlacLevelMax);
    // The FLAC init call takes the level, which the generic init signature lacks, so a lambda
    // captures it.
    const PcmEncoderCalls encoder{[level](int channels, int rate, int bits, const char* file,
                                          const char* const* comments) {
                                      return FLACInitEncoder(channels, rate, bits, file, level, comments);
                                  },
                                  FLACWriteSamples, FLACCloseEncoder};
    return writeEncodedSong(song, path, tags, encoder, progress, port, "writeFLACFile");
}

bool writeFLACFile(ExportIo& io, double start, double end, const std::string& path, const std::string& track)
{
    SongSource song;
    if (!snapshotSong(io.tape, start, end, song)) {
        return false;
    }
    return writeFLACFile(song, path, songTagsAt(io.tape, start, track), io.encoder.flacCompressionLevel,
                         io.progress, io.port);
}

}  // namespace tavisto
