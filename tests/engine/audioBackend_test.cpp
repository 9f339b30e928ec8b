// Which listed device a setting chooses: the server's stable name before the
// name shown, and the server's own description for files that hold only it.

#include "engine/audioBackend.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

TEST(FindChosenDevice, TheServersNameWinsThenTheShownNameThenTheServersDescription)
{
    // Two cards of one kind share a description; a monitor is shown in Japanese.
    const std::vector<AudioDevice> devices = {
        {"USB Audio", "alsa_input.usb-1", "USB Audio"},
        {"USB Audio", "alsa_input.usb-2", "USB Audio"},
        {"再生中の音 (Speakers)", "speakers.monitor", "Monitor of Speakers"},
    };
    struct Case {
        const char* name;
        const char* serverName;
        int found;
    };
    const Case cases[] = {
        {"USB Audio", "alsa_input.usb-2", 1},                     // the second of two alike
        {"Old description", "speakers.monitor", 2},                // a description that changed
        {"再生中の音 (Speakers)", "", 2},                           // no stable name yet
        {"Monitor of Speakers", "", 2},                            // a file from before the Japanese name
        {"再生中の音 (Speakers)", "unplugged.monitor", 2},          // the card is gone: its name still finds
        {"Gone", "gone", -1},
        {"", "", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findChosenDevice(devices, c.name, c.serverName), c.found) << c.name << " / " << c.serverName;
    }
}

}  // namespace
}  // namespace tavisto
