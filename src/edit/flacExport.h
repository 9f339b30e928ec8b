#pragma once
// FLAC export of one song through libtavisto's FFmpeg encoder: lossless, the
// tags as Vorbis comments.

#include "base/messagePort.h"
#include "edit/exportIo.h"
#include "edit/progressPort.h"
#include "edit/songSource.h"
#include "edit/songTags.h"

#include <cstdint>
#include <string>

namespace tavisto {

// The compression levels offered (those of the flac command) and the default.
constexpr std::int32_t kFlacLevelMin = 0;
constexpr std::int32_t kFlacLevelMax = 8;

// Writes the song into path at level with tags. PCM tapes keep every sample
// value; IMA ADPCM tapes are stored as the 16-bit PCM they decode to. Runs on
// any thread: it touches no tape. A cancel or a failure leaves nothing under
// path. True on success.
bool writeFLACFile(const SongSource& song, const std::string& path, const SongTags& tags, std::int32_t level,
                   ProgressPort& progress, MessagePort& port);

// The export driver's form; UI thread: the FLAC level of io.encoder, the
// tags of the song starting at start.
bool writeFLACFile(ExportIo& io, double start, double end, const std::string& path, const std::string& track);

}  // namespace tavisto
