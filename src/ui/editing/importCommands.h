#pragma once
// The window's commands that bring WAV files and song names in and take the
// song list out: import, the song list on the clipboard and in text files,
// the bulk rename and editing one name or comment.

#include <string>
#include <vector>

namespace tavisto {

struct EditServices;
class frmMain;

// Gives the commands their actions.
void defineImportCommands(frmMain& window, const EditServices& services);

// Imports paths into the window's tape before marker position (numMarkers:
// the end) under the progress dialog; confirm (a drop) asks first. False
// when refused, failed or cancelled; the tape is then as it was.
bool importFilesIntoWindow(frmMain& window, const EditServices& services, const std::vector<std::string>& paths, int position,
                           bool confirm);

}  // namespace tavisto
