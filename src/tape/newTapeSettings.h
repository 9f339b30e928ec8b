#pragma once
// Limits for tapes created from now on (section "ExtendedSetting").

#include <cstdint>

namespace tavisto {

class IniFile;

struct NewTapeSettings {
    bool newTapeExtendNumSongs = false;
    std::int16_t newTapeMaxMarkers = 256;
    std::int16_t newTapeMaxBlocks = 256;
};

// Values outside 10 ... 32767 are ignored: a tape cannot be made with them.
void loadNewTapeSettings(IniFile& ini, NewTapeSettings& s);
bool saveNewTapeSettings(IniFile& ini, const NewTapeSettings& s);

}  // namespace tavisto
