#pragma once
// The names a source is shown by. A sink's monitor is the sound the computer
// is playing through that sink; the server calls it "Monitor of ..." in
// English (PipeWire in the server's locale), which does not tell a Japanese
// user it is the way to record another program. Header-only, shared by the
// audio backend and the mixer helpers, so that the device list and the
// volume rows name a source alike.

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

inline std::string monitorShownName(const std::string& sinkDescription)
{
    return "再生中の音 (" + sinkDescription + ")";
}

struct SinkDescription {
    std::uint32_t index = PA_INVALID_INDEX;
    std::string description;
};

// The name a source is shown by: a monitor's is its sink's, in Japanese; any
// other source keeps the server's description.
inline std::string sourceShownName(const std::string& description, std::uint32_t monitorOfSink,
                                   const std::vector<SinkDescription>& sinks)
{
    if (monitorOfSink != PA_INVALID_INDEX) {
        for (const auto& sink : sinks) {
            if (sink.index == monitorOfSink && !sink.description.empty()) {
                return monitorShownName(sink.description);
            }
        }
    }
    return description;
}

}  // namespace tavisto
