#pragma once
// Song names as text: the song list written to a file, names read back from
// pasted text or a file (one per line, given to the songs in order), the
// bulk rename of the selected songs, and editing one name or comment. The
// window supplies the clipboard, the dialogs and the selection.

#include "base/messagePort.h"
#include "tape/markers.h"
#include "tape/tapeView.h"
#include "tape/undo.h"

#include <string>
#include <vector>

namespace tavisto {

// The song list as a file holds it: the list, then one more CR LF (a tape
// without songs gives one empty line).
std::string songListFileText(const Markers& markers);

// The lines of a name list. Lines end in CR LF, LF or CR, so a list typed on
// any system reads; a last line without its break counts unless empty.
std::vector<std::string> songNameLines(const std::string& text);

// Names the first song delimiter at or after k and sets k behind it;
// nothing when k has reached the end of the table.
void assignNextSongName(Markers& markers, int& k, const std::string& name);

// The bulk rename's choices, as the dialog's lists order them.
enum RenameOperation { RENAME_REPLACE = 0, RENAME_INSERT_BEFORE = 1, RENAME_APPEND = 2 };
enum RenameItems { ITEMS_NUMBER = 0, ITEMS_TEXT = 1, ITEMS_TEXT_NUMBER = 2, ITEMS_NUMBER_TEXT = 3 };

// The title and the prompt of editing one name or comment: "マーク" for a
// mark, "曲番:3" for the third song.
extern const char* const editCommentTitle;
std::string editCommentPrompt(const Tape& tape, int markerIndex);

class SongNames {
public:
    SongNames(Markers& markers, Undo& undo, TapeView& view, MessagePort& port);

    // Writes the song list to path (created anew); false when it could not
    // be written (reported).
    bool writeSongList(const std::string& path);

    // Names the songs in order from text (the clipboard's); one undo step.
    // Returns the number of songs named.
    int pasteSongNames(const std::string& text);
    // The same from a file (see readNameListFile for its encodings), read
    // no further than there are songs; -1 when it cannot be read (reported).
    int readSongNames(const std::string& path);

    // Renames the song delimiters among the selected markers, counting 001,
    // 002 ... over them; one undo step.
    void renumberSongs(const std::vector<int>& selected, int operation, int items, const std::string& text);

    // Whether one name or comment can be edited: a valid marker and at most
    // one song among the selected markers (else says so).
    bool canEditComment(int selectedMarker, const std::vector<int>& selected);
    // Stores the edited name or comment of marker i; one undo step.
    void setEditedComment(int markerIndex, const std::string& text);

private:
    int assignLines(const std::vector<std::string>& lines);
    void refreshDisplays();

    Markers& markers_;
    Undo& undo_;
    TapeView& view_;
    MessagePort& port_;
};

}  // namespace tavisto
