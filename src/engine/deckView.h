#pragma once
// The window of a deck as the engine sees it: the tape displays plus what the
// engine shows of itself. Every default does nothing, so a deck without a
// window (the command-line tool, tests) needs no code. All calls come on the
// UI thread and cannot fail.

#include "tape/tapeView.h"

#include <string>

namespace tavisto {

class DeckView : public TapeView {
public:
    // Status bar panel texts ("recStatus", "playStatus").
    virtual void setRecStatus(const std::string& /*text*/) {}
    virtual void setPlayStatus(const std::string& /*text*/) {}

    // Picture keys of the record buttons ("record", "recording", "stop", "stopBlink").
    virtual void setRecStartPicture(const std::string& /*key*/) {}
    virtual void setRecStopPicture(const std::string& /*key*/) {}

    // A meter (0 recording, 1 playback) has a new state to draw.
    virtual void levelDisplayChanged(int /*meter*/) {}

    // Commands whose enabling follows the engine's state.
    virtual void updateCommandStates() {}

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

    // Timer2, the one-shot 10 ms timer that opens the export dialog after an
    // automatic stop, was enabled: the window calls Deck::timer2Tick from it.
    virtual void timer2Enabled() {}

    // Timer2 fired: the export dialog for this window, as an automatic export.
    virtual void openAutoExport() {}

    // A transport button ("cmdPlayStart", "cmdRewind", "cmdForward",
    // "cmdMonitorStart") shows the picture of that key ("playing", "play" ...).
    virtual void setTransportPicture(const std::string& /*button*/, const std::string& /*key*/) {}

    // Navigation reached marker i: its song list row alone is selected and spoken.
    virtual void selectMarkerRow(int /*markerIndex*/) {}

    // Repeat, play list, acceleration or momentary fast play changed: redraw
    // their toolbar buttons and menu checks.
    virtual void playSwitchesChanged() {}

    // Playback or recording stopped by itself with power-off after it on:
    // start the power-off countdown.
    virtual void armPowerOff() {}

};

}  // namespace tavisto
