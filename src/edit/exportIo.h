#pragma once
// What a song writer (WAV, MP3, WMA) works with: the window's tape, its
// transfer buffer, and the ports through which it reports, speaks and hears
// a cancel. Everything here belongs to the UI thread.

#include "base/messagePort.h"
#include "base/speechPort.h"
#include "edit/encoderOptions.h"
#include "edit/progressPort.h"

#include <cstddef>
#include <cstdint>

namespace tavisto {

class Tape;

struct ExportIo {
    Tape& tape;
    MessagePort& port;
    SpeechPort& speech;
    ProgressPort& progress;
    // The window's transfer buffer; audio moves in chunks of its size (the
    // WAV writer, which the kernel copies for, only takes its size).
    std::uint8_t* transferBuffer = nullptr;
    std::size_t transferBytes = 0;
    // How the encoders write; the MP3 writer moves the bit rates to those
    // the tape's rate allows and keeps them here.
    EncoderOptions encoder{};
};

}  // namespace tavisto
