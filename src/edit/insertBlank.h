#pragma once
// Silence inserted at the start or the end of songs: appended at the tape's
// end and linked in, so it belongs to the song it was added to.

#include "edit/editDeck.h"

#include <vector>

namespace tavisto {

// A blank of `seconds` (at least one frame) at the start or the end of the
// song of song delimiter i; the markers behind it move by its length.
bool insertBlankToSong(EditDeck& w, int i, bool atEnd, double seconds);
// The command: guards (ADPCM, read-only, recording), then the selected songs
// in one undo step.
bool insertBlank(EditDeck& w, const std::vector<int>& selected, bool atEnd, double seconds);

}  // namespace tavisto
