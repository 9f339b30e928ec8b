#pragma once
// WMA export of one song through libtavisto's FFmpeg encoder.

#include "base/messagePort.h"
#include "edit/progressPort.h"
#include "edit/songExtents.h"

#include <cstdint>
#include <string>

namespace tavisto {

class Tape;

// The WMA bit rates offered, kbps; 6 and 20 give mono 24 kbps files at 8 and
// 16 kHz, the smallest the encoder writes.
const std::int32_t* wmaBitRates(std::size_t& count);

// Writes the song into path at kbps with the track number as its
// "WM/TrackNumber". Runs on any thread: it touches no tape; port and progress
// must be safe to call from that thread (the encoder's messages reach
// port.systemMsgBox). A cancel deletes the file. True on success.
bool writeWMAFile(const SongExtents& song, const std::string& path, const std::string& track, std::int32_t kbps,
                  ProgressPort& progress, MessagePort& port);

// The UI thread's form: takes the song's runs from the tape and writes.
bool writeWMAFile(Tape& tape, double start, double end, const std::string& path, const std::string& track,
                  std::int32_t kbps, ProgressPort& progress, MessagePort& port);

}  // namespace tavisto
