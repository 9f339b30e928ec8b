#pragma once
// export: songs of a tape into WAV (MP3, WMA, FLAC, Opus) files, as the export dialog
// writes them, with the options given instead of the settings file's.

#include "tool/toolCommand.h"

namespace tavisto::tool {

int exportCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
