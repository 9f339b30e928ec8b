#pragma once
// delete, join, move, transfer, fade and blank: the window's song edits on tape files,
// their questions answered yes. Song numbers are one-based, as `songs`
// prints them.

#include "tool/toolCommand.h"

namespace tavisto::tool {

int deleteCommand(const std::vector<std::string>& args);
int joinCommand(const std::vector<std::string>& args);
int moveCommand(const std::vector<std::string>& args);
int transferCommand(const std::vector<std::string>& args);
int fadeCommand(const std::vector<std::string>& args);
int blankCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
