#pragma once
// Moving songs inside one tape: only the links of the tape order change, no
// audio is copied.

#include "edit/editDeck.h"

namespace tavisto {

struct SongClipboard;

// Moves the stretch [a, b) of the tape order to tape position c (counted in
// the tape as it stands). False (told) when a split found no free block
// entry, or when c lies inside the stretch. Markers are the caller's.
bool moveRegion(EditDeck& w, double a, double b, double c);

// moveRegion with the edit notice, and the markers of [a, b) going along.
bool moveSongRegion(EditDeck& w, double a, double b, double c);

// Moves the song of song delimiter s (with its marks) before marker t, or to
// the end for t = numMarkers; one undo step.
bool moveSong(EditDeck& w, int s, int t);

// Moves the clipboard's songs, in their order, before marker t after a
// question; false when refused, cancelled or a move failed (the caller's
// undo bracket then rolls back).
bool moveSongsWithinTape(EditDeck& w, SongClipboard& clip, int t);

}  // namespace tavisto
