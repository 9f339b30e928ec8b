#pragma once
// Deleting songs: their blocks leave the tape order (no audio is copied), the
// markers behind them move back, and every command is one undo step.

#include "edit/editDeck.h"

#include <vector>

namespace tavisto {

// Cuts [d, e) out of the tape order; false (told) when a split found no free
// block entry. Markers and the edit notice are the caller's.
bool deleteTapeRegion(EditDeck& w, double d, double e);

// Deletes the song of song delimiter i with its marks. With confirm the user
// is asked first, naming the song (" その他" added with firstOfSeveral).
bool deleteSong(EditDeck& w, int i, bool confirm, bool firstOfSeveral);

// Songs whose copies are safe elsewhere (on another tape, in files) leave the
// tape without a question: from the back, so the lower of the ascending
// indexes hold; true when all went.
bool letSongsGo(EditDeck& w, const std::vector<int>& indexes);

// Deletes the songs of the ascending song delimiter indexes from the back,
// asking once; true when all went.
bool deleteSongIndexes(EditDeck& w, const std::vector<int>& indexes);

// Deletes the selected songs (their song delimiters, ascending), one undo
// step.
bool deleteSelectedSongs(EditDeck& w, const std::vector<int>& selected);

// The songs in (inPlayList) or outside the play list, after a question.
bool deleteSongsByPlayList(EditDeck& w, bool inPlayList);

// Empties the tape for good: after a warning the file is deleted and made
// anew under its name. Cannot be undone.
bool deleteAllSongs(EditDeck& w);

// Endless recording: deletes at least one minute of the oldest songs, the
// song that would be cut splitting at the minute; false (told) when nothing
// could be freed.
bool dropOldestForEndless(EditDeck& w);

}  // namespace tavisto
