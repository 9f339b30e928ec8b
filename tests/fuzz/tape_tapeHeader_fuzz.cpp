// Feeds arbitrary bytes to a tape as its header. Whatever it accepts must be
// safe to walk, map positions on, check and write back, and must read back
// the same.
#include "base/settings.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeCheck.h"
#include "tape/tapeHeader.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Answers every message box with vbNo and shows nothing, so reading a header never waits on a
// user.
class QuietPort : public tavisto::MessagePort {
public:
    int myMsgBox(const std::string&, int, const std::string&) override { return tavisto::vbNo; }
    int systemMsgBox(const std::string&, int, const std::string&) override { return tavisto::vbNo; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so they are built once per process and shared by every input; only the tape and its
    // byte source are made for each run.
    static QuietPort port;
    static tavisto::TapeOwner owner;
    static tavisto::Settings settings;
    static tavisto::NewTapeSettings newTape;
    tavisto::Tape tape(port, owner, settings, newTape);
    tavisto::MemoryByteSource in(data, size);
    if (!tape.readTapeHeader(in)) {
        return 0;
    }
    tavisto::checkTapeInvariants(tape);
    tape.recalcAvailableBytesInFreeList();
    const double length = tape.getTapeLength();
    // Start, middle, end and one past the end, so both edges of the mapping are reached; a
    // recording date is only asked for where a block was found.
    for (const double pos : {0.0, length / 2, length, length + 1}) {
        const tavisto::TapeLocation at = tape.tapePosToBlock(pos);
        if (at.block >= 0) {
            tape.recordingDateAt(pos);
        }
    }
    tape.getNumUsedBlocks();

    const std::vector<std::uint8_t> bytes = tavisto::buildTapeHeader(tape);
    tavisto::MemoryByteSource again(bytes.data(), bytes.size());
    tavisto::TapeHeader back;
    back.autoNameLabel = tape.autoNameLabel;
    std::string message;
    // The rebuilt header must parse and must build to the very same bytes; any difference aborts,
    // which the fuzzer reports as a crash.
    if (!tavisto::parseTapeHeader(again, back, message) || tavisto::buildTapeHeader(back) != bytes) {
        std::abort();
    }
    return 0;
}
