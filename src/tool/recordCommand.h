#pragma once
// tavisto-tool record: the deck's recording without a window.

#include "engine/audioBackend.h"

#include <string>
#include <vector>

namespace tavisto::tool {

// The name of device number n as the settings file counts them; "" when none.
std::string deviceNameByNumber(AudioBackend& backend, AudioDirection dir, int n);

int recordCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
