// Feeds arbitrary bytes to the settings reader as a whole settings file and
// reads every kind of key from it.
#include "base/iniFileLib.h"
#include "base/settings.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        char name[] = "/tmp/tavisto-ini-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) {
            ::close(fd);
        }
        return std::string(name);
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    tavisto::IniFile ini(path);
    tavisto::Settings s;
    tavisto::loadGeneralSettings(ini, s, [](int) { return std::string("d"); }, [](int) { return std::string("d"); });
    tavisto::WaveFormat format;
    tavisto::loadFormatSetting(ini, format);
    double date = 0;
    ini.readIniDate("Timer", "Start", date);
    return 0;
}
