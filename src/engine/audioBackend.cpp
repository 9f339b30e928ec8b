#include "engine/audioBackend.h"

#include "engine/pulse/pulseBackend.h"
#include "engine/simulated/simulatedBackend.h"

#include <cstdlib>

namespace tavisto {

namespace {

std::string environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::unique_ptr<AudioBackend> createAudioBackend(bool virtualClock)
{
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
    if (!output.empty()) {
        sim->setOutputFile(output);
    }
    return sim;
}

}  // namespace tavisto
