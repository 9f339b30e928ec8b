/*
 * Writes a tape file of songs through the same Tape and Markers objects the program uses, then
 * closes it. Each song's bytes are appended, then a song marker is placed at the song's starting
 * byte offset. The marker takes the song's name as its comment and the spec's play-list flag.
 * False when creating the file, starting the append or any append fails.
 */
#pragma once
// A tape file of named songs, each of a size and filled with its own byte
// (1 for the first song, 2 for the second …), written and closed.

#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "tape/markers.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"

#include <string>
#include <utility>
#include <vector>

namespace tavisto::test {

struct SongSpec {
    std::size_t bytes;
    std::string name;
    bool inPlayList = false;
};

inline bool writeSongTape(const std::string& path, const std::vector<SongSpec>& songs)
{
    RecordingMessagePort port;
    DeckState deck;
    TapeView view;
    Settings settings;
    NewTapeSettings newTape{true, 16, 16};
    Tape tape(port, deck, settings, newTape);
    Markers markers(tape, deck, view, port, settings);
    if (!tape.newTapeFile(path)) {
        return false;
    }
    tape.setBufferBytes(17640);
    if (!tape.beginAppend(17640, APPEND_RECORDING)) {
        return false;
    }
    double pos = 0;
    unsigned char fill = 0;
    for (const SongSpec& s : songs) {
        // ++fill gives the first song byte 1; as an unsigned char it wraps, so a 256th song would
        // be filled with 0.
        std::vector<unsigned char> audio(s.bytes, ++fill);
        // An empty song appends nothing but still gets a marker, at the same position as the next
        // song.
        if (!audio.empty() && !tape.appendBytes(audio.data(), static_cast<std::int32_t>(audio.size()))) {
            return false;
        }
        const int i = markers.insertMarker(MARKER_SONG, pos, false, false, true);
        markers.setComment(i, s.name);
        tape.markers[i].inPlayList = s.inPlayList;
        // Byte offsets: songs of 100 and 50 bytes get markers at 0 and 100.
        pos += static_cast<double>(s.bytes);
    }
    // The open record block is finished before the file is closed.
    tape.finishRecordBlock();
    tape.closeTapeFile();
    return true;
}

}  // namespace tavisto::test
