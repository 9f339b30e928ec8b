#pragma once
// What the markers and undo need to know of the deck beyond the tape: whether
// it records or plays, and where. The deck implements it; every default is an
// idle deck, so the command-line tool and tests need no code of their own.

#include "tape/tape.h"
#include "tape/tapeOwner.h"

#include <string>

namespace tavisto {

struct EditRecord;

class DeckState : public TapeOwner {
public:
    // A live recording runs; UI thread.
    virtual bool isRecording() const { return false; }

    // The record position (bytes) while recording; UI thread.
    virtual double recordingPosition() const { return 0; }

    // Bytes recorded but not yet heard, by which a mark set at the record
    // position moves back (monitoring with "UseMonitorTime" on); 0 otherwise.
    virtual double unheardRecordedBytes() const { return 0; }

    // Playback runs; UI thread.
    virtual bool isPlaying() const { return false; }

    // The tape position heard now, while playing; UI thread.
    virtual double playingPosition() const { return 0; }

    // The label a timer recording gives its songs; "" when none runs.
    virtual std::string timerAutoNameLabel() const { return {}; }

    // Audio before the song being recorded was cut out: the record position
    // moves by delta bytes (negative); UI thread; cannot fail.
    virtual void shiftRecordingPosition(double /*delta*/) {}

    // The play-list bounds and a running playback follow an edit of the tape
    // order (oldPlayPosition: where playback was before the edit); UI thread;
    // cannot fail.
    virtual void repairPlaybackForEdit(const EditRecord& /*edit*/, double /*oldPlayPosition*/) {}
};

// The play position: what is heard while playing, else where playback starts next.
inline double currentPlayPosition(const DeckState& deck, const Tape& tape)
{
    return deck.isPlaying() ? deck.playingPosition() : tape.playPosition;
}

// The end of what is on the tape: the record position while recording, else
// the tape length.
inline double currentTapeEnd(const DeckState& deck, const Tape& tape)
{
    return deck.isRecording() ? deck.recordingPosition() : tape.getTapeLength();
}

}  // namespace tavisto
