/*
 * Implements the three OpenTape steps. open loads the general settings, records the file's size
 * and then opens the tape and links its markers. save writes the header back if it was modified
 * and closes the tape. discard closes without the header and cuts off any growth back to the
 * recorded size; a size of -1, set when stat failed, turns that cut off.
 */
#include "tool/openTape.h"

#include "base/iniFileLib.h"
#include "base/lib.h"
#include "base/programFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tavisto::tool {

bool OpenTape::open(const std::string& path, bool readOnly)
{
    // Set before openTapeFile so the open can take it into account.
    tape.openReadOnly = readOnly;
    IniFile ini(settingsPathIn(resolveProgramFolder(executableFolder())));
    setGeneralDefaults(settings, "");
    loadGeneralSettings(ini, settings, nullptr, nullptr);
    const std::string full = absolutePath(path);
    struct stat st{};
    // For example, if the file is 1,000,000 bytes at open and an edit then appends 40,000 bytes,
    // discard truncates it back to 1,000,000.
    fileBytesAtOpen_ = ::stat(full.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : -1;
    if (!tape.openTapeFile(full, false)) {
        return false;
    }
    markers.linkMarkers();
    markers.updateSongSerial();
    return true;
}

bool OpenTape::save()
{
    if (tape.tapeFileReadOnly) {
        port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly, "");
        tape.closeTapeFile();
        return false;
    }
    // A failed header write is returned as false, but the tape is still closed.
    const bool ok = !tape.headerIsModified || tape.writeBackHeader();
    tape.closeTapeFile();
    return ok;
}

void OpenTape::discard()
{
    const std::string path = tape.tapeFname;
    // The flag is cleared before closing so the header stays as it was opened.
    tape.headerIsModified = false;
    tape.closeTapeFile();
    if (fileBytesAtOpen_ >= 0 && !path.empty()) {
        struct stat st{};
        // Only a file that grew is cut back. A truncate failure is reported on stderr but is not
        // returned to the caller.
        if (::stat(path.c_str(), &st) == 0 && static_cast<double>(st.st_size) > fileBytesAtOpen_) {
            if (::truncate(path.c_str(), static_cast<off_t>(fileBytesAtOpen_)) != 0) {
                std::perror("tavisto-tool: truncate");
            }
        }
    }
}

}  // namespace tavisto::tool
