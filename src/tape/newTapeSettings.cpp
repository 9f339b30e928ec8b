/*
 * Loads and saves the limits for new tapes in section ExtendedSetting. Saving puts the three
 * writes into one IniFile::Batch and returns batch.commit()'s result.
 */
#include "tape/newTapeSettings.h"

#include "base/iniFileLib.h"

namespace tavisto {

namespace {

constexpr char SECTION[] = "ExtendedSetting";

void readLimit(IniFile& ini, const char* key, std::int16_t& value)
{
    // The value is read into a copy, so anything under 10, negatives included, leaves the previous
    // value. An int16 cannot exceed 32767.
    std::int16_t v = value;
    ini.readIniInt16(SECTION, key, v);
    if (v >= 10) {
        value = v;
    }
}

}  // namespace

void loadNewTapeSettings(IniFile& ini, NewTapeSettings& s)
{
    ini.readIniBoolean(SECTION, "NewTapeExtendNumSongs", s.newTapeExtendNumSongs);
    readLimit(ini, "NewTapeMaxMarkers", s.newTapeMaxMarkers);
    readLimit(ini, "NewTapeMaxBlocks", s.newTapeMaxBlocks);
}

bool saveNewTapeSettings(IniFile& ini, const NewTapeSettings& s)
{
    IniFile::Batch batch(ini);
    ini.writeIniBoolean(SECTION, "NewTapeExtendNumSongs", s.newTapeExtendNumSongs);
    ini.writeIniNumber(SECTION, "NewTapeMaxMarkers", s.newTapeMaxMarkers);
    ini.writeIniNumber(SECTION, "NewTapeMaxBlocks", s.newTapeMaxBlocks);
    return batch.commit();
}

}  // namespace tavisto
