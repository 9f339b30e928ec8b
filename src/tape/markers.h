#pragma once
// The marker table of a tape: song delimiters and marks sorted by position,
// their derived song links, automatic song names, comments, and the position
// searches of playback, editing and the displays.

#include "base/messagePort.h"
#include "base/settings.h"
#include "tape/deckState.h"
#include "tape/songSelection.h"
#include "tape/tape.h"
#include "tape/tapeView.h"

#include <array>
#include <cstdint>
#include <string>

namespace tavisto {

// The size of a marker adjustment: the adjust step, or the second, larger
// one (also taken while fast play accelerates).
enum class MarkerStep { normal, large };

class Markers {
public:
    Markers(Tape& tape, DeckState& deck, TapeView& view, MessagePort& port, const Settings& settings);

    std::int16_t lastSongDelimiter = -1;  // index of the last song delimiter, -1 none

    // Inserts after every marker at pos and names a song delimiter (inherited
    // from the song it splits, or automatic). -1 when the table is full
    // (reported unless silent) or pos lies outside the tape.
    int insertMarker(std::int16_t kind, double pos, bool select, bool inheritName, bool silent);
    int addMarkAtRecPos(std::int16_t kind);
    void insertMarkerAt(int i, const Marker& m);
    void removeMarker(int i);
    // Reorders without changing positions: the marker lands before dst's old entry.
    void moveMarker(int src, int dst);
    static void copyMarker(const Marker& source, Marker& target);
    void linkMarkers();
    // Moves the selected marker one step (+1 later, -1 earlier), never past
    // its neighbours or the tape's ends. The caller takes the undo snapshot.
    void adjustCurrentMarker(int direction, MarkerStep step);

    std::string getComment(int i) const;
    void setComment(int i, const std::string& text);
    // Trailing breaks and blanks go; at most 80 CP932 bytes, NUL-padded.
    static std::array<char, 80> normalizeComment(const std::string& text);

    // The last marker at or before pos (0 when pos lies before them all);
    // the search starts at hint. The table must not be empty.
    int posToMarkerNo(double pos, int hint) const;
    int posToSongDelimiter(double pos, int hint) const;
    double getNextSongPos(int i) const;
    double getSongLength(int i) const;
    void updateSongSerial();
    void setAutoNameLabel(const std::string& text);
    bool isTapeEmpty() const;

    // After a marker change: song list, play-list total, displays, caption.
    void refreshAfterChange();

    // The song list's selection, kept on its markers as the table changes.
    SongSelection& selection() { return selection_; }
    const SongSelection& selection() const { return selection_; }

    Tape& tape() { return tape_; }
    const Tape& tape() const { return tape_; }

private:
    std::string automaticName(double pos);
    int previousSongDelimiter(int i) const;

    Tape& tape_;
    DeckState& deck_;
    TapeView& view_;
    MessagePort& port_;
    const Settings& settings_;
    SongSelection selection_{view_};
};

}  // namespace tavisto
