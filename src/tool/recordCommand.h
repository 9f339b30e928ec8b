#pragma once
// tavisto-tool record: the deck's recording without a window.

#include <string>
#include <vector>

namespace tavisto::tool {

int recordCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
