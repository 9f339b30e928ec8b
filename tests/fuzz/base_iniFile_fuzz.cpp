// Feeds arbitrary bytes to the settings reader as a whole settings file and
// reads every kind of key from it.
#include "base/iniFileLib.h"
#include "base/settings.h"

#include "fuzzInputFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = tavisto::test::fuzzInputFile(data, size);
    if (path.empty()) {
        return 0;
    }

    tavisto::IniFile ini(path);
    tavisto::Settings s;
    tavisto::loadGeneralSettings(ini, s, [](int) { return std::string("d"); }, [](int) { return std::string("d"); });
    tavisto::WaveFormat format;
    tavisto::loadFormatSetting(ini, format);
    double date = 0;
    ini.readIniDate("Timer", "Start", date);
    return 0;
}
