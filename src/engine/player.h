#pragma once
// Playback of the deck's tape: the play list, repeat, navigation, audible
// fast forward and rewind, and monitoring of the input on wave-out.

#include "tape/tapeRecords.h"

#include <cstdint>

namespace tavisto {

class Deck;
struct EditRecord;

class Player {
public:
    explicit Player(Deck& deck);

    bool playing = false;
    bool monitoring = false;
    // Playback started by a ping-pong recording in another window.
    bool pingPongPlaying = false;
    // Where the next buffer is read from, in tape order.
    TapeLocation playCursor;

    // The tape position heard now while playing (bytes).
    double getPlayPosition() const;

    // Takes the oldest finished output buffer off the queue (engine tick).
    void processOutputBuffer();
    // Playback restart asked for by the player itself (engine tick).
    void restartPlaying();
    void stopPlaying();
    void stopMonitoring();
    // Recorded bytes not yet heard while monitoring.
    double unheardRecordedBytes() const;
    // The play-list bounds and a running playback follow an edit.
    void repairForEdit(const EditRecord& edit, double oldPlayPosition);

private:
    Deck& deck_;
};

}  // namespace tavisto
