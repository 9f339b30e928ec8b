#pragma once
// A tape with default settings and ports of its own, opened the way the
// program opens one, for tests that look at the files a command left.

#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"

namespace tavisto::test {

struct StandaloneTape {
    StandaloneTape() { tape.setBufferBytes(8192); }

    RecordingMessagePort port;
    TapeOwner owner;
    Settings settings;
    NewTapeSettings newTape;
    Tape tape{port, owner, settings, newTape};
};

}  // namespace tavisto::test
