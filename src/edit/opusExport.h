#pragma once
// Opus export of one song through libtavisto's encoder: an Ogg Opus file at
// 48 kHz, the tags as Vorbis comments.

#include "base/messagePort.h"
#include "edit/exportIo.h"
#include "edit/progressPort.h"
#include "edit/songSource.h"
#include "edit/songTags.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavisto {

// The stereo bit rates offered, kbps.
const std::int32_t* opusBitRates(std::size_t& count);

// The bit rate a song of channels is encoded at: the setting names the
// stereo rate; a mono song needs about half for the same quality.
std::int32_t opusBitRateFor(std::int32_t settingKbps, int channels);

// Writes the song into path at kbps with tags; the decoded file is as long
// as the song. IMA ADPCM tapes are decoded first. Runs on any thread: it
// touches no tape. A cancel or a failure leaves nothing under path. True on
// success.
bool writeOpusFile(const SongSource& song, const std::string& path, const SongTags& tags, std::int32_t kbps,
                   ProgressPort& progress, MessagePort& port);

// The export driver's form; UI thread: the Opus bit rate of io.encoder for
// the tape's channels, the tags of the song starting at start.
bool writeOpusFile(ExportIo& io, double start, double end, const std::string& path, const std::string& track);

}  // namespace tavisto
