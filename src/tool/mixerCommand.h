#pragma once
// tavisto-tool mixer: the volume dialog's mixer rows and input selector.

#include <string>
#include <vector>

namespace tavisto::tool {

int mixerCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
