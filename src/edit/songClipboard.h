#pragma once
// The song clipboard every window shares: the songs collected by cut, copy,
// the start of a drag or an export, and where they came from.

#include "edit/editDeck.h"
#include "edit/progressPort.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

struct SongClipboard {
    std::vector<std::int16_t> indexes;       // song delimiters, ascending
    std::vector<std::int16_t> markerCounts;  // 1 + the marks of each song
    std::string description;                 // for the questions: up to ten songs, then " その他"
    // The tape of the last cut or copy, null after a paste: one cut or copy
    // serves one paste.
    const Tape* pasteSource = nullptr;
    // Its file then: a tape closed and another opened in the same window
    // does not hold the collected songs.
    std::string pasteSourceFile;
    bool copy = false;

    int count() const { return static_cast<int>(indexes.size()); }
};

// The program's one clipboard.
SongClipboard& songClipboard();

// Fills clip with the selected songs (their song delimiters, ascending).
void collectSelectedSongs(EditDeck& w, const std::vector<int>& selected, SongClipboard& clip);

// Cut and copy: collect the selected songs as the next paste's source.
void cutSongs(EditDeck& w, const std::vector<int>& selected, SongClipboard& clip);
void copySongs(EditDeck& w, const std::vector<int>& selected, SongClipboard& clip);

// Paste: the clipboard's songs go before marker t of w (numMarkers: the
// tape's end). source is the window whose tape is clip.pasteSource (null:
// nothing to paste). Within one tape the songs move, even after a copy;
// between tapes they move or copy, both tapes in an undo bracket.
bool pasteSongs(EditDeck& w, EditDeck* source, SongClipboard& clip, int t, ProgressPort& progress);

}  // namespace tavisto
