#include "tool/devicesCommand.h"

#include "engine/audioBackend.h"

#include <cstdio>

namespace tavisto::tool {

// One name a line, "in: " for recording devices, "out: " for playback
// devices, in the backend's order (the order of device numbers).
int devicesCommand(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        std::fputs("usage: tavisto-tool devices\n", stderr);
        return 2;
    }
    const auto backend = createAudioBackend(true);
    int status = 0;
    for (const auto dir : {AudioDirection::input, AudioDirection::output}) {
        const bool input = dir == AudioDirection::input;
        std::vector<std::string> names;
        AudioError err;
        if (!backend->listDevices(dir, names, err)) {
            std::fprintf(stderr, "tavisto-tool devices: %s %d %s\n",
                         input ? "waveInGetDevCaps waveInError" : "waveOutGetDevCaps waveOutError", err.code,
                         err.description.c_str());
            status = 1;
            continue;
        }
        for (const std::string& name : names) {
            std::printf("%s%s\n", input ? "in: " : "out: ", name.c_str());
        }
    }
    return status;
}

}  // namespace tavisto::tool
