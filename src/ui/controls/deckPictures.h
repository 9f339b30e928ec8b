#pragma once
// The pictures of the window's deck buttons for a deck state: running
// pictures while a mode runs, armed buttons alternating with each tick.

#include "engine/deckStatus.h"

namespace tavisto {

// Picture keys of the transport image list ("record", "playing" ...).
struct DeckPictures {
    const char* recStart;
    const char* recStop;
    const char* playStart;
    const char* rewind;
    const char* forward;
    const char* monitor;
    // The frame around the record buttons that marks intermittent recording.
    bool intermittentLamp;
};

DeckPictures deckPictures(const DeckStatus& s, bool blinkPhase);

}  // namespace tavisto
