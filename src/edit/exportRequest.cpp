/*
 * Converts between the stored settings and an ExportRequest. Loading clamps each stored number
 * into its enum's range. Saving writes the fields back under the same keys, the enums as 16-bit
 * values.
 */
#include "edit/exportRequest.h"

#include "base/settings.h"

#include <algorithm>

namespace tavisto {

ExportRequest storedExportRequest(const Settings& s)
{
    ExportRequest r;
    r.format = std::clamp<int>(s.exportFormat, EXPORT_WAV, EXPORT_OPUS);
    r.encoder = storedEncoderOptions(s);
    // A stored type of 5 becomes 2, All; a negative one becomes 0, Selected.
    r.songs = static_cast<ExportSongs>(std::clamp<int>(s.exportType, 0, 2));
    r.folder = s.exportFolder;
    r.overwrite = static_cast<OverwriteRule>(std::clamp<int>(s.exportOverWrite, 0, 2));
    r.addSongNo = s.addSongNoOnExport;
    r.deleteExported = s.autoDeleteOnExport;
    return r;
}

void storeExportRequest(const ExportRequest& r, Settings& s)
{
    s.exportFormat = static_cast<std::int16_t>(r.format);
    storeEncoderOptions(r.encoder, s);
    s.exportType = static_cast<std::int16_t>(r.songs);
    s.exportFolder = r.folder;
    s.exportOverWrite = static_cast<std::int16_t>(r.overwrite);
    s.addSongNoOnExport = r.addSongNo;
    s.autoDeleteOnExport = r.deleteExported;
}

}  // namespace tavisto
