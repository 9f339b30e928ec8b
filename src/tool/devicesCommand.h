#pragma once
// tavisto-tool devices: the sound devices the chosen backend offers.

#include <string>
#include <vector>

namespace tavisto::tool {

int devicesCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
