#pragma once
// MP3 export of one song through libtavisto's LAME encoder, with the ID3 tag
// of the track number and title in front.

#include "base/messagePort.h"
#include "edit/encoderOptions.h"
#include "edit/exportIo.h"
#include "edit/progressPort.h"
#include "edit/songSource.h"

#include <cstdint>
#include <string>

namespace tavisto {

// "MP3 error: STEP: MEANING" for an encoder result code.
void showMP3Error(MessagePort& port, const std::string& step, std::int32_t code);

// The meaning of an encoder result code as the error message says it.
std::string mp3ErrorMeaning(std::int32_t code);

// Writes the song into path with the MP3 options (their bit rates already
// fitted to the tape's rate), the tag in front. Runs on any
// thread: it touches no tape; port and progress must be safe to call from
// that thread. The file takes its name only when complete: a cancel or a
// failure leaves nothing under it. True on success.
bool writeMP3File(const SongSource& song, const std::string& path, const std::string& track,
                  const EncoderOptions& options, ProgressPort& progress, MessagePort& port);

// The export driver's form; UI thread: moves the bit rates of io.encoder to
// the nearest the tape's rate allows (io.encoder keeps them), takes the
// song's pieces and writes.
bool writeMP3File(ExportIo& io, double start, double end, const std::string& path, const std::string& track);

// Puts the tag (the track text and the title path gives) in front of the MP3
// at path: a copy of tag and MP3 replaces path once complete, so a failure
// leaves the MP3 as it was.
bool addTrackNumber(const std::string& path, const std::string& track, MessagePort& port);

// The same from an MP3 at encoded into a new file at path.
bool writeTaggedMP3(const std::string& encoded, const std::string& path, const std::string& track,
                    MessagePort& port);

}  // namespace tavisto
