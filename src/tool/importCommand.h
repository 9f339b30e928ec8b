#pragma once
// import and names: WAV files into a tape, song names from a text file.

#include "tool/toolCommand.h"

namespace tavisto::tool {

int importCommand(const std::vector<std::string>& args);
int namesCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
