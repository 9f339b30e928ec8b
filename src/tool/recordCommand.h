#pragma once
// tavisto-tool record: the deck's recording without a window.

#include "base/settings.h"
#include "engine/audioBackend.h"

#include <string>
#include <vector>

namespace tavisto::tool {

// The settings file's general section, its devices numbered as backend lists them.
void loadToolSettings(IniFile& ini, AudioBackend& backend, Settings& settings);

int recordCommand(const std::vector<std::string>& args);

}  // namespace tavisto::tool
