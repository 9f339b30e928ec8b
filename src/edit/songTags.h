#pragma once
// The tags FLAC and Opus files carry, as Vorbis comments in UTF-8.

#include <string>
#include <vector>

namespace tavisto {

class Tape;

struct SongTags {
    std::string title;    // the song's name in full
    std::string trackNo;  // the song number as plain digits
    std::string album;    // the tape's label, or its file name without ".tap"
    std::string date;     // the song's recording date, "YYYY-MM-DD"; empty when unknown
};

// The tags of the song that starts at start (its song delimiter's position);
// UI thread. A tape whose label was never set ("無題") is named by its file.
SongTags songTagsAt(const Tape& tape, double start, const std::string& trackNo);

// "TITLE=…", "TRACKNUMBER=…", "ALBUM=…", "DATE=…", empty ones left out.
std::vector<std::string> vorbisComments(const SongTags& tags);

}  // namespace tavisto
