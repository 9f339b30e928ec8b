#pragma once
// One window's tape as the editing commands see it: the tables, the deck's
// state, the displays and the user. The window (or the tool, or a test) makes
// one from what it owns; every member outlives the command.

#include "base/messagePort.h"
#include "base/speechPort.h"
#include "tape/deckState.h"
#include "tape/markers.h"
#include "tape/tape.h"
#include "tape/tapeView.h"
#include "tape/undo.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tavisto {

class Deck;
struct ProgramState;

// The transfer buffer of a window: the chunk of audio a transfer, fade or
// blank moves at a time.
constexpr std::int32_t TRANSFER_BUFFER_BYTES = 524288;

struct EditDeck {
    EditDeck(Tape& t, Markers& m, Undo& u, DeckState& d, TapeView& v, MessagePort& p, SpeechPort* s = nullptr)
        : tape(t), markers(m), undo(u), deck(d), view(v), port(p), speech(s)
    {
    }

    Tape& tape;
    Markers& markers;
    Undo& undo;
    DeckState& deck;
    TapeView& view;
    MessagePort& port;
    // Null: nothing is spoken.
    SpeechPort* speech = nullptr;
    // Lets pending events run between the steps of a long command; empty: none.
    std::function<void()> processEvents;

    void letEventsRun() const
    {
        if (processEvents) {
            processEvents();
        }
    }
    void speak(const std::string& text) const
    {
        if (speech) {
            speech->speakText(text);
        }
    }
    // The read-only guard every deleting command passes first: false (told)
    // for a read-only tape.
    bool refuseReadOnly() const;
    // False (told) when the block table lacks room for `splits` more blocks.
    bool refuseFragmented(int splits) const;
    // The guards of the commands that process samples (fades, blanks): true
    // (told) for an ADPCM tape (with adpcmMessage), a read-only one, or while
    // recording.
    bool refuseSampleEdit(const char* adpcmMessage) const;
};

// Runs body inside an undo bracket closed with its result, so a failure half
// way gives the tape back as it was.
template <typename Body>
bool inUndoBracket(EditDeck& w, Body body)
{
    w.undo.startPrepareForUndo(false);
    const bool ok = body();
    w.undo.endPrepareForUndo(ok);
    return ok;
}

// A command that rewrites the samples of each selected song (song
// delimiters, ascending) in turn (fades, blanks): the guards first, then
// every song in one undo step, stopping at the first failure. The edit must
// keep the indexes still to come true.
template <typename EditSong>
bool editSelectedSongSamples(EditDeck& w, const std::vector<int>& selected, const char* adpcmMessage,
                             EditSong editSong)
{
    if (w.refuseSampleEdit(adpcmMessage)) {
        return false;
    }
    const bool ok = inUndoBracket(w, [&] {
        for (const int i : selected) {
            if (!editSong(i)) {
                return false;
            }
        }
        return true;
    });
    w.markers.refreshAfterChange();
    return ok;
}

// The deck's tape, markers, undo and window as an edit target.
EditDeck editDeckOf(Deck& deck, SpeechPort* speech = nullptr);

// Gives the decks of the program what the engine asks of the editing layer
// (endless recording's drop of the oldest songs).
void installEditOperations(ProgramState& program);

}  // namespace tavisto
