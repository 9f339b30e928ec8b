/*
 * Maps each export format code to its display name, file extension and writer; the table's rows
 * follow the ExportFormatCode values, so a code indexes its row directly.
 */
#include "edit/exportFormats.h"

#include "edit/flacExport.h"
#include "edit/mp3Export.h"
#include "edit/opusExport.h"
#include "edit/wmaExport.h"
#include "edit/writeWavFile.h"

namespace tavisto {

namespace {

bool wavWriter(ExportIo& io, double start, double end, const std::string& path, const std::string& /*trackNo*/)
{
    return writeWavFile(io, start, end, path);
}

const ExportFormatInfo formats[] = {
    {"WAV", ".wav", wavWriter, ""},
    {"MP3", ".mp3", writeMP3File, ""},
    {"WMA", ".wma", writeWMAFile, ""},
    {"FLAC", ".flac", writeFLACFile, ""},
    {"Opus", ".opus", writeOpusFile, ""},
};

}  // namespace

const ExportFormatInfo& exportFormatInfo(int code)
{
    // A code outside the range falls back to the WAV row: code 7 or -1 returns WAV.
    return code >= EXPORT_WAV && code <= EXPORT_OPUS ? formats[code] : formats[EXPORT_WAV];
}

}  // namespace tavisto
