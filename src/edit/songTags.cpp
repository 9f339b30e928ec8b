/*
 * Gathers a song's tags from the tape. The title comes from the song delimiter exactly at start,
 * the album from the tape's label unless it equals a default TapeHeader's label (else from the
 * file name), and the date from recordingDateAt. vorbisComments turns the non-empty fields into
 * KEY=value strings in a fixed order.
 */
#include "edit/songTags.h"

#include "base/dateTime.h"
#include "tape/tape.h"

#include <cstdio>

namespace tavisto {

SongTags songTagsAt(const Tape& tape, double start, const std::string& trackNo)
{
    SongTags tags;
    tags.trackNo = trackNo;
    for (int i = 0; i < tape.numMarkers; ++i) {
        const Marker& m = tape.markers[i];
        // Positions are compared exactly; with no delimiter at start, the title stays empty.
        if (m.kind == MARKER_SONG && m.pos == start) {
            tags.title = m.commentText();
            break;
        }
    }
    const TapeHeader defaults;
    if (!tape.autoNameLabel.empty() && tape.autoNameLabel != defaults.autoNameLabel) {
        tags.album = tape.autoNameLabel;
    } else {
        // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept.
        std::string name = tape.tapeFname.substr(tape.tapeFname.find_last_of('/') + 1);
        const std::string tap = ".tap";
        // "x.tap" becomes "x"; a name of just ".tap" is kept whole, since it must be longer than
        // the suffix.
        if (name.size() > tap.size() && name.compare(name.size() - tap.size(), tap.size(), tap) == 0) {
            name.resize(name.size() - tap.size());
        }
        tags.album = name;
    }
    const double date = tape.recordingDateAt(start);
    // A date of zero or less leaves the date empty, so vorbisComments leaves it out.
    if (date > 0) {
        const DateParts d = splitDate(date);
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
        tags.date = text;
    }
    return tags;
}

std::vector<std::string> vorbisComments(const SongTags& tags)
{
    std::vector<std::string> comments;
    // This order is the order of the comments written.
    const std::pair<const char*, const std::string*> fields[] = {
        {"TITLE", &tags.title}, {"TRACKNUMBER", &tags.trackNo}, {"ALBUM", &tags.album}, {"DATE", &tags.date}};
    for (const auto& [key, value] : fields) {
        if (!value->empty()) {
            comments.push_back(std::string(key) + "=" + *value);
        }
    }
    return comments;
}

}  // namespace tavisto
