#include "edit/exportFormats.h"

#include "edit/writeWavFile.h"

namespace tavisto {

namespace {

bool wavWriter(ExportIo& io, double start, double end, const std::string& path, const std::string& /*trackNo*/)
{
    return writeWavFile(io, start, end, path);
}

const ExportFormatInfo formats[] = {
    {"WAV", ".wav", wavWriter, ""},
    {"MP3", ".mp3", nullptr, "MP3ファイルの作成はまだ出来ません。WAVを選んでください。"},
    {"WMA", ".wma", nullptr, "WMAファイルの作成はまだ出来ません。WAVを選んでください。"},
};

}  // namespace

const ExportFormatInfo& exportFormatInfo(int code)
{
    return code >= EXPORT_WAV && code <= EXPORT_WMA ? formats[code] : formats[EXPORT_WAV];
}

}  // namespace tavisto
