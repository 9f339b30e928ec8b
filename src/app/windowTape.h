#pragma once
// One window's tape and recording format, without widgets. It stands where
// the engine's deck will stand: the deck takes over the tape and adds the
// devices and the engine state (recording, playing, monitoring).

#include "base/messagePort.h"
#include "base/settings.h"
#include "tape/deckState.h"
#include "tape/markers.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeView.h"
#include "tape/undo.h"

#include <functional>
#include <string>

namespace tavisto {

class WindowTape : public DeckState {
public:
    // view: the window's displays, refreshed by the markers and the undo.
    WindowTape(MessagePort& port, const Settings& settings, const NewTapeSettings& newTape, TapeView& view);

    Tape tape;
    Markers markers;
    Undo undo;

    // Set by the window: another window has this path open; a tape was
    // opened or created; the tape was closed.
    std::function<bool(const std::string& path)> openElsewhere;
    std::function<void()> onOpened;
    std::function<void()> onClosed;

    bool fileOpened() const { return tape.fileOpened; }
    const std::string& tapeFname() const { return tape.tapeFname; }
    bool newTapeFile(const std::string& path) { return tape.newTapeFile(path); }
    bool openTapeFile(const std::string& path, bool createWithoutAsking)
    {
        return tape.openTapeFile(path, createWithoutAsking);
    }
    void closeTapeFile() { tape.closeTapeFile(); }

    // The recording format the next new tape gets; a tape's own format while
    // it is open.
    const WaveFormat& format() const { return tape.format; }
    void setFormat(const WaveFormat& f) { tape.format = f; }
    // Sets the non-zero fields and completes the dependent ones.
    void setWaveFormat(std::int32_t rate, std::int16_t channels, std::int16_t bits, std::int16_t tag);

    // Label of automatic song names: at most 64 CP932 bytes, kept in the header.
    const std::string& autoNameLabel() const { return tape.autoNameLabel; }
    void setAutoNameLabel(const std::string& label);

    // What the engine will answer; nothing records, plays or monitors yet.
    bool isRecording() const override { return false; }
    bool isBusy() const { return false; }

    bool isOpenInAnotherWindow(const std::string& path) override;
    void tapeOpened() override;
    void tapeClosed() override;
};

// nBlockAlign, nAvgBytesPerSec, cbSize and, for IMA ADPCM, the block size and
// 4 bits per sample, from tag, channels, rate and bits.
void completeWaveFormat(WaveFormat& f);

}  // namespace tavisto
