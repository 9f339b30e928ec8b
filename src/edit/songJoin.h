#pragma once
// Joining neighbouring songs: song delimiters go, the audio stays. Neither
// the read-only flag nor a running recording stops a join.

#include "edit/editDeck.h"

#include <string>
#include <vector>

namespace tavisto {

// Song delimiter i's song becomes the tail of the previous one; false when
// there is none (the first song, or i is a mark).
bool joinWithPrevSong(EditDeck& w, int i);
// The next song becomes the tail of song delimiter i's song.
bool joinWithNextSong(EditDeck& w, int i);
// The first contiguous run of the songs (their song delimiters, ascending)
// becomes one song with the first one's name; false when no two of them are
// adjacent, after telling the user `refusal` (how to select them is the
// caller's to say).
bool joinSelectedSongs(EditDeck& w, const std::vector<int>& selected, const std::string& refusal);
// Every run of adjacent checked (play list) songs becomes one song.
bool joinCheckedSongs(EditDeck& w);

}  // namespace tavisto
