#pragma once
// play: a tape through the engine, as its window would play it.

#include "tool/toolCommand.h"

namespace tavisto::tool {

int playCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
