#pragma once
// The formats of "ExportFormat" (0 WAV, 1 MP3, 2 WMA, 3 FLAC, 4 Opus) and the
// writer of each.
// A format whose writer is not built yet says so instead of writing.

#include "edit/exportIo.h"

#include <string>

namespace tavisto {

enum ExportFormatCode : int { EXPORT_WAV = 0, EXPORT_MP3 = 1, EXPORT_WMA = 2, EXPORT_FLAC = 3, EXPORT_OPUS = 4 };

// Writes [start, end) of the tape into path; trackNo is the song number as
// plain digits, for the tags of MP3, WMA, FLAC and Opus. UI thread; reports its own
// failures and leaves no file behind then.
using SongWriter = bool (*)(ExportIo& io, double start, double end, const std::string& path,
                            const std::string& trackNo);

struct ExportFormatInfo {
    const char* name;         // "WAV"
    const char* extension;    // ".wav"
    SongWriter write;         // nullptr while this build cannot write the format
    const char* unavailable;  // why, when write is nullptr
};

// The entry of code; codes outside 0 … 4 count as WAV.
const ExportFormatInfo& exportFormatInfo(int code);

}  // namespace tavisto
