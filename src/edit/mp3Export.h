#pragma once
// MP3 export of one song through libtavisto's LAME encoder, with the ID3 tag
// of the track number and title in front.

#include "base/messagePort.h"
#include "base/settings.h"
#include "edit/progressPort.h"
#include "edit/songExtents.h"

#include <cstdint>
#include <string>

namespace tavisto {

class Tape;

// "MP3 error: STEP: MEANING" for an encoder result code.
void showMP3Error(MessagePort& port, const std::string& step, std::int32_t code);

// The meaning of an encoder result code as the error message says it.
std::string mp3ErrorMeaning(std::int32_t code);

// Writes the song into path (which must not exist) with the MP3 settings
// given, then the tag. Runs on any thread: it touches no tape; port and
// progress must be safe to call from that thread. A cancel deletes the file;
// other failures leave what was written. True on success.
bool writeMP3File(const SongExtents& song, const std::string& path, const std::string& track,
                  const Settings& mp3, ProgressPort& progress, MessagePort& port);

// The UI thread's form: moves the stored bit rates to the nearest the tape's
// rate allows (the settings keep them), takes the song's runs and writes.
bool writeMP3File(Tape& tape, double start, double end, const std::string& path, const std::string& track,
                  Settings& settings, ProgressPort& progress, MessagePort& port);

// Puts the tag in front of the MP3 at path: written into path + ".tavistoTmp",
// the MP3 copied behind it, and that file renamed over path, so a failure
// leaves the MP3 as it was.
bool addTrackNumber(const std::string& path, const std::string& track, MessagePort& port);

}  // namespace tavisto
