#pragma once
// The ID3v2.3 tag put in front of an exported MP3: a TRCK frame with the
// track number and a TIT2 frame with the title, padded with zeros to
// 10 + 4096 + L + 11 bytes (L the track text's length), so a later tag editor
// can grow it in place.

#include <string>

namespace tavisto {

// The title an export path gives: its file name, and when that is longer
// than four characters, without its last four (the extension).
std::string mp3TitleFromPath(const std::string& path);

// The whole tag. An ASCII title is stored as it is (text encoding 0); any
// other as UTF-16 with a byte order mark (encoding 1), which every player
// reads. Either is cut at a character boundary to the 254 bytes the TIT2
// frame's size byte allows. The track text is ASCII digits.
std::string buildId3Tag(const std::string& track, const std::string& titleUtf8);

}  // namespace tavisto
