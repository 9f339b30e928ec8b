#pragma once
// What one export is asked to do: the format and how it is encoded, which
// songs, the folder, what happens to existing files, whether the file names
// carry the song number and whether the songs leave the tape afterwards. The
// export dialog makes one from its choices, tavisto-tool from its options;
// the export driver reads nothing else.

#include "edit/encoderOptions.h"
#include "edit/exportFormats.h"

#include <string>

namespace tavisto {

struct Settings;

// Which songs: the numbers are those "ExportType" stores.
enum class ExportSongs : int { Selected = 0, PlayList = 1, All = 2 };

// What an existing file meets: the numbers are those "ExportOverWrite" stores.
enum class OverwriteRule : int { Ask = 0, Always = 1, Skip = 2 };

struct ExportRequest {
    int format = EXPORT_WAV;  // ExportFormatCode
    EncoderOptions encoder;
    ExportSongs songs = ExportSongs::Selected;
    std::string folder;
    OverwriteRule overwrite = OverwriteRule::Ask;
    bool addSongNo = false;       // the song number in front of each file name
    bool deleteExported = false;  // each song leaves the tape once its file is written
};

// The choices the settings file keeps between runs ("ExportFolder",
// "ExportFormat", "ExportType", "ExportOverWrite", "AddSongNoOnExport",
// "AutoDeleteOnExport" and the encoder options), brought into their ranges.
ExportRequest storedExportRequest(const Settings& s);

// Keeps the choices for the next time under the same keys and values.
void storeExportRequest(const ExportRequest& r, Settings& s);

}  // namespace tavisto
