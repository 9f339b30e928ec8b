#pragma once
// The window of a deck as the engine sees it: the tape displays plus what the
// engine shows of itself. Every default does nothing, so a deck without a
// window (the command-line tool, tests) needs no code. All calls come on the
// UI thread and cannot fail.

#include "engine/deckStatus.h"
#include "tape/tapeView.h"

#include <string>

namespace tavisto {

class DeckView : public TapeView {
public:
    // The recording side's state changed; the play side set its status
    // (fastRate: the fast play rate it was set with).
    virtual void recordingStateChanged() {}
    virtual void playStatusChanged(PlayStatus /*status*/, int /*fastRate*/) {}

    // A meter (0 recording, 1 playback) has a new state to draw.
    virtual void levelDisplayChanged(int /*meter*/) {}

    // What the deck does changed (transport, recording mode, program-wide
    // play switches): the window shows the deck's state anew.
    virtual void deckChanged() {}

    // A tape was opened (true) or closed (false): enabling and history.
    virtual void setFileOpened(bool /*opened*/) {}

    // Speaks text through the user's screen reader (songs reached, results).
    virtual void speakText(const std::string& /*text*/) {}

    // The system beep (an over on input with "InputOverBeep").
    virtual void beep() {}

    // A recording started or stopped: the timer labels of every window follow.
    virtual void updateTimerLabels() {}

    // A recording was stopped: a timer recording that ran ends its state.
    virtual void recordingStopped() {}

    // A recording stopped by itself (silence, an armed stop, a timer's end),
    // once per recording. With RecStopExport on the recording is already
    // final and the window exports it; shouldShutdownAfterExport then says
    // whether power-off follows the export.
    virtual void recordingStoppedByItself() {}

    // Navigation reached marker i: its song list row alone is selected and spoken.
    virtual void selectMarkerRow(int /*markerIndex*/) {}

    // Playback or recording stopped by itself with power-off after it on:
    // start the power-off countdown.
    virtual void armPowerOff() {}

};

}  // namespace tavisto
