#pragma once
// info, check and new: the tape file itself.

#include "tool/toolCommand.h"

namespace tavisto::tool {

int tapeInfoCommand(const std::vector<std::string>& args);
int tapeCheckCommand(const std::vector<std::string>& args);
int tapeNewCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
