// Feeds arbitrary bytes to the tape header reader. Whatever it accepts must be
// safe to walk, check and write back, and must read back the same.
#include "tape/tapeCheck.h"
#include "tape/tapeHeader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavisto::MemoryByteSource in(data, size);
    tavisto::TapeHeader h;
    std::string message;
    if (!tavisto::parseTapeHeader(in, h, message)) {
        return 0;
    }
    tavisto::checkTapeInvariants(h);
    const std::vector<std::uint8_t> bytes = tavisto::buildTapeHeader(h);
    tavisto::MemoryByteSource again(bytes.data(), bytes.size());
    tavisto::TapeHeader back;
    back.autoNameLabel = h.autoNameLabel;
    if (!tavisto::parseTapeHeader(again, back, message) || tavisto::buildTapeHeader(back) != bytes) {
        std::abort();
    }
    return 0;
}
