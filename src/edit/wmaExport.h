#pragma once
// WMA export of one song through libtavisto's FFmpeg encoder.

#include "base/messagePort.h"
#include "edit/exportIo.h"
#include "edit/progressPort.h"
#include "edit/songSource.h"

#include <cstdint>
#include <string>

namespace tavisto {

// The WMA bit rates offered, kbps; 6 and 20 give mono 24 kbps files at 8 and
// 16 kHz, the smallest the encoder writes, never above the tape's rate
// (WMAEncodedRate).
const std::int32_t* wmaBitRates(std::size_t& count);

// Writes the song into path at kbps with the track number as its
// "WM/TrackNumber". Runs on any thread: it touches no tape; port and progress
// must be safe to call from that thread (the encoder's messages reach
// port.systemMsgBox). The file takes its name only when complete: a cancel
// or a failure leaves nothing under it. True on success.
bool writeWMAFile(const SongSource& song, const std::string& path, const std::string& track, std::int32_t kbps,
                  ProgressPort& progress, MessagePort& port);

// The export driver's form; UI thread: the WMA bit rate of io.encoder, the
// song's pieces taken from the tape.
bool writeWMAFile(ExportIo& io, double start, double end, const std::string& path, const std::string& track);

}  // namespace tavisto
