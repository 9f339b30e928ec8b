#pragma once
// Recording into the deck's tape: start and stop placed to the byte, the
// time machine, silence detection with automatic song splitting, and the
// armed, intermittent and ping-pong modes.

#include <cstdint>

namespace tavisto {

class Deck;

class Recorder {
public:
    explicit Recorder(Deck& deck);

    bool recording = false;
    bool stopPending = false;
    bool recStartArmed = false;
    bool recStopArmed = false;
    bool intermittentRecording = false;
    bool pingPongRecording = false;

    // The current recording position on the tape (bytes): the tape length
    // when not recording.
    double getRecordPosition() const;

    // Takes the oldest completed input buffer off the queue (engine tick).
    void processInputBuffer();
    // Ends the recording now (stop, then the final stop if still recording).
    void abortRecording();
    // Stops an armed start.
    void stopRecStartArm();
    // Stops intermittent recording.
    void stopIntermittentRecording();
    // Interval song delimiters, from the engine tick while recording.
    void checkAutoSongDelimiterInterval();

private:
    Deck& deck_;
};

}  // namespace tavisto
