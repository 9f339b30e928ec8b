/*
 * Chooses the transport picture keys from a deck status and the blink phase, so an armed button
 * alternates between two pictures on successive ticks.
 */
#include "ui/controls/deckPictures.h"

namespace tavisto {

DeckPictures deckPictures(const DeckStatus& s, bool blinkPhase)
{
    DeckPictures p{};
    // A stop waits when one is pending, or while recording with stop armed. Its button then shows
    // stopBlink on the phase where blinkPhase is false.
    const bool stopWaits = s.stopPending || (s.recording && s.stopArmed);
    p.recStop = stopWaits && !blinkPhase ? "stopBlink" : "stop";
    if (s.recording) {
        p.recStart = "recording";
    } else if (s.startArmed) {
        p.recStart = blinkPhase ? "recording" : "record";
    } else {
        p.recStart = "record";
    }
    // The activity is a single value, so at most one of these four buttons shows its running
    // picture.
    p.playStart = s.activity == DeckActivity::playing ? "playing" : "play";
    p.rewind = s.activity == DeckActivity::rewinding ? "rewinding" : "rewind";
    p.forward = s.activity == DeckActivity::forwarding ? "forwarding" : "forward";
    p.monitor = s.activity == DeckActivity::monitoring ? "monitoring" : "monitor";
    p.intermittentLamp = s.intermittent;
    return p;
}

}  // namespace tavisto
