#pragma once
// Fade in at a song's start or fade out at its end. Nothing is rewritten in
// place: the faded copy is appended at the tape's end and linked in where
// the stretch was, so a failure or an undo gives the original audio back.

#include "edit/editDeck.h"

#include <vector>

namespace tavisto {

// The fade of song delimiter i over `seconds` (at least one frame): refused
// (told) when the song is not longer than that or the block table is short
// of room.
bool fadeSong(EditDeck& w, int i, bool fadeOut, int seconds);
// The command: guards (ADPCM, read-only, recording), then the selected songs
// in one undo step.
bool fadeInOut(EditDeck& w, const std::vector<int>& selected, bool fadeOut, int seconds);

// The bytes of a duration: whole frames, rounded to the nearest, at least one.
double editLengthBytes(const WaveFormat& format, double seconds);

}  // namespace tavisto
