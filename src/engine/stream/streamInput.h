#pragma once
// A radio stream as a wave-in device. A reader thread of its own connects,
// decodes (StreamDecoder) and fills a bounded queue of PCM; the engine tick
// hands over, in the tape's format, as much sound as the clock says has
// fallen due since the start, so a stream served faster than real time is
// held to the pace of its own sound. A connection that fails, drops or
// stalls is opened again with a growing pause between tries for as long as
// the device is open, and the time it was missing is handed over as silence,
// so the tape's clock stays true; the deck hears of each fault and return
// through notices.

#include "engine/audioBackend.h"

#include <functional>
#include <memory>
#include <string>

namespace tavisto {

// Seconds on the deck's clock, read on the UI thread.
using StreamClock = std::function<double()>;

struct StreamTiming {
    StreamClock clock;
    // The clock is moved by engine ticks, not time: a tick waits (bounded)
    // for the reader to catch up instead of running ahead of it.
    bool virtualClock = false;
    // No data for this long is a stalled connection.
    double stallSeconds = 15;
    // Pauses between tries grow from the first to the last.
    double firstRetrySeconds = 0.5;
    double lastRetrySeconds = 10;
};

// The stream at url as an input device in the tape's format; nullptr with
// err set when the format cannot be made (the connection itself is made by
// the reader, and its failures come as notices).
std::unique_ptr<AudioStream> openStreamInput(const std::string& url, const WaveFormat& format,
                                             const StreamTiming& timing, AudioError& err);

}  // namespace tavisto
