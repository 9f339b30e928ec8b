// Feeds arbitrary bytes to a tape as its header. Whatever it accepts must be
// safe to walk, map positions on, check and write back, and must read back
// the same; and a tape file of that header, opened as the tool opens it,
// must play on the simulated device.
#include "base/errorLog.h"
#include "base/settings.h"
#include "engine/deck.h"
#include "engine/simulated/simulatedBackend.h"
#include "fuzzInputFile.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeCheck.h"
#include "tape/tapeHeader.h"

#include <cstdint>
#include <cstdlib>

namespace {

class QuietPort : public tavisto::MessagePort {
public:
    int myMsgBox(const std::string&, int, const std::string&) override { return tavisto::vbNo; }
    int systemMsgBox(const std::string&, int, const std::string&) override { return tavisto::vbNo; }
};

// The header followed by some audio, so blocks near the start have bytes
// to play and the rest lie past the end of the file.
void playTapeFile(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> file(data, data + size);
    for (std::size_t i = 0; i < 131072; ++i) {
        file.push_back(static_cast<std::uint8_t>(i * 7));
    }
    const std::string path = tavisto::test::fuzzInputFile(file.data(), file.size());
    if (path.empty()) {
        return;
    }
    static QuietPort port;
    tavisto::Settings settings;
    tavisto::ErrorLog log;
    tavisto::SimulatedBackend backend;
    tavisto::NewTapeSettings newTape;
    tavisto::ProgramState program(settings, log, backend, newTape);
    tavisto::DeckView view;
    tavisto::Deck deck(program, port, view);
    deck.tape.openReadOnly = true;
    if (!deck.tape.openTapeFile(path, false)) {
        return;
    }
    deck.waveIo.beforeBufferParamsChange();
    deck.waveIo.afterBufferParamsChange();
    deck.player.startPlaying(false);
    for (int i = 0; i < 20 && deck.player.playing(); ++i) {
        deck.tick();
    }
    deck.player.stopPlaying(false);
    deck.tape.closeTapeFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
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
    if (!tavisto::parseTapeHeader(again, back, message) || tavisto::buildTapeHeader(back) != bytes) {
        std::abort();
    }
    playTapeFile(data, size);
    return 0;
}
