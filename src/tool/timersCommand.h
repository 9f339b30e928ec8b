#pragma once
// tavisto-tool timers: the timer summary and the scheduled starts from Tavisto.ini.

#include <string>
#include <vector>

namespace tavisto::tool {

int timersCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
