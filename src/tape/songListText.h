#pragma once
// The song list as text: one line per song for the clipboard and list files,
// and the one-line description the questions of the editing commands use.

#include "tape/markers.h"

#include <string>

namespace tavisto {

// "003   Intro": the song number as the song list shows it (three digits),
// three blanks, the song name.
std::string getSongDescription(const Markers& markers, int markerIndex);

// Per song: number, name, length and recording start ("yyyy/mm/dd hh:nn:ss")
// joined by tabs, each line ended by CR LF. Marks give no line.
std::string createSongList(const Markers& markers);

}  // namespace tavisto
