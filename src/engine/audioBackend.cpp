/*
 * Chooses the audio backend from environment variables, gives the default device listing built
 * from plain names, and finds the device a saved setting refers to.
 */
#include "engine/audioBackend.h"

#include "engine/pulse/pulseBackend.h"
#include "engine/simulated/simulatedBackend.h"

#include <algorithm>
#include <cstdlib>

namespace tavisto {

namespace {

std::string environment(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable reads as "", so callers compare and test emptiness without a null check.
    return v ? v : "";
}

}  // namespace

bool AudioBackend::listDeviceEntries(AudioDirection dir, std::vector<AudioDevice>& devices, AudioError& err)
{
    devices.clear();
    std::vector<std::string> names;
    if (!listDevices(dir, names, err)) {
        return false;
    }
    for (const std::string& n : names) {
        // Without server data, the shown name doubles as the description and the server name stays
        // empty. A saved server name therefore never matches these entries, and the lookup falls
        // back to the shown name.
        devices.push_back({n, "", n});
    }
    return true;
}

int findChosenDevice(const std::vector<AudioDevice>& devices, const std::string& name, const std::string& serverName)
{
    const auto at = [&](auto matches) {
        const auto it = std::find_if(devices.begin(), devices.end(), matches);
        return it == devices.end() ? -1 : static_cast<int>(it - devices.begin());
    };
    // The first match wins at each stage. An empty server name or empty name skips its stages
    // instead of matching devices whose field is also empty.
    int found = serverName.empty() ? -1 : at([&](const AudioDevice& d) { return d.serverName == serverName; });
    if (found < 0 && !name.empty()) {
        found = at([&](const AudioDevice& d) { return d.name == name; });
    }
    if (found < 0 && !name.empty()) {
        found = at([&](const AudioDevice& d) { return d.serverDescription == name; });
    }
    return found;
}

std::unique_ptr<AudioBackend> createAudioBackend(bool virtualClock)
{
    // Only the exact value "simulated" selects the simulator; an unset variable or any other value
    // gives PulseAudio.
    if (environment("TAVISTO_AUDIO") != "simulated") {
        return std::make_unique<PulseBackend>();
    }
    auto sim = std::make_unique<SimulatedBackend>(virtualClock ? SimulatedBackend::Clock::virtualTicks
                                                               : SimulatedBackend::Clock::wall);
    AudioError err;
    auto source = makeSampleSource(environment("TAVISTO_SIM_INPUT"), err);
    if (source) {
        sim->setInputSource(std::move(source));
    } else {
        // Shown when wave-in opens, where the user can see what went wrong.
        sim->setInputSourceError(err);
    }
    const std::string output = environment("TAVISTO_SIM_OUTPUT");
    // With TAVISTO_SIM_OUTPUT unset, no output file is given to the simulator.
    if (!output.empty()) {
        sim->setOutputFile(output);
    }
    return sim;
}

}  // namespace tavisto
