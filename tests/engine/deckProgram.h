#pragma once
// What every deck under test shares: a private folder, a recording message
// port, default settings, an error log, a simulated sound device and the
// program-wide state over them.

#include "engine/programState.h"
#include "engine/simulated/simulatedBackend.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"

#include <cstdint>

namespace tavisto::test {

struct DeckProgram {
    // New tapes get limit blocks and limit markers.
    explicit DeckProgram(std::int16_t limit = 10) : newTape{true, limit, limit} {}

    TempDir dir;
    RecordingMessagePort port;
    Settings settings;
    ErrorLog log{dir.file("errorLog.txt")};
    SimulatedBackend backend;
    NewTapeSettings newTape;
    ProgramState program{settings, log, backend, newTape};
};

}  // namespace tavisto::test
