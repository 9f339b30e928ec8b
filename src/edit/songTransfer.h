#pragma once
// Moving and copying songs between the tapes of two windows: the audio is
// read from the source and appended to the destination in the append run
// shared with recording, the new song moved to its place, and, for a move,
// the songs deleted from the source once all of them arrived and the
// destination's header naming them is on the disk.

#include "edit/editDeck.h"
#include "edit/progressPort.h"

#include <cstdint>
#include <string>

namespace tavisto {

struct SongClipboard;

// Where a song leaving a tape starts and what it takes along.
struct SongReadStart {
    TapeLocation cursor;   // the source's read cursor, at the song's start
    double startDate = 0;  // recording date of its first byte
    double length = 0;     // bytes
    std::string name;
};

// False (told) when the clipboard's songs may not leave v for the tape
// destFname: the same file, or the song v is recording.
bool checkSongsCanLeave(EditDeck& v, const std::string& destFname, const SongClipboard& clip);

// Sets the read cursor of v to the start of song i and hands over what the
// destination needs of it.
SongReadStart moveSongToAnotherTapeStart(EditDeck& v, int i);

// Reads up to n bytes at the cursor in v's tape order; the count read, -1
// on a read error.
std::int32_t readFromFileForMoveSongToAnotherTape(EditDeck& v, TapeLocation& cursor, void* buffer, std::int32_t n);

// Appends the song's audio to w's open append run, chunk by chunk, with the
// progress shown. False when cancelled, when the source read came back short
// (told) or when an append failed: the song must then not count as arrived.
bool moveSongFromAnotherTapeBody(EditDeck& w, EditDeck& v, SongReadStart& song, ProgressPort& progress,
                                 const std::string& spokenItem, const std::string& caption);

// The clipboard's songs of v go before marker t of w, moved or (copy)
// copied, after a question. The caller holds an undo bracket on both tapes,
// which a false result rolls back.
bool transferSongsBetweenTapes(EditDeck& w, EditDeck& v, SongClipboard& clip, int t, bool copy,
                               ProgressPort& progress);

}  // namespace tavisto
