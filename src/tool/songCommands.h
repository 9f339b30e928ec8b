#pragma once
// songs, marker and label: the songs and marks of a tape.

#include "tool/toolCommand.h"

namespace tavisto::tool {

int songsCommand(const std::vector<std::string>& args);
int markerCommand(const std::vector<std::string>& args);
int labelCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
