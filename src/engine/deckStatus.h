#pragma once
// What a deck is doing and what its tape holds, read in one go: the window
// shows the deck and enables its commands from this alone, so the same state
// always looks the same.

namespace tavisto {

class Deck;

// The output side: at most one of these runs.
enum class DeckActivity { idle, playing, forwarding, rewinding, monitoring };

// The recording side's state, first match wins: intermittent recording
// (recording or waiting), a stop armed, a start armed (or checking the
// level), the last bytes coming in after a stop, recording (or ping-pong).
enum class RecordingState {
    idle,
    intermittentRecording,
    intermittentWaiting,
    stopArmed,
    levelCheck,
    startArmed,
    stopping,
    pingPongRecording,
    recording,
};

// What the play side's status says, as the player last set it: its state
// (playing, fast play, monitoring, nothing) or where a command ended.
enum class PlayStatus {
    none,
    playing,
    pingPongPlaying,
    forwarding,
    rewinding,
    monitoring,
    noTape,
    tapeEmpty,
    playListEmpty,
    playListHead,
    playListEnd,
    tapeHead,
    tapeEnd,
};

// The kind of the selected song list row.
enum class RowKind { none, song, mark };

struct DeckStatus {
    bool tapeOpen = false;
    bool readOnly = false;
    // The tape holds audio (its length is not 0): the format is fixed.
    bool tapeHasAudio = false;
    bool hasMarkers = false;
    // This deck is the one that may record.
    bool recordable = false;

    DeckActivity activity = DeckActivity::idle;

    // The recording side. stopPending: the stop is placed, the last bytes
    // are still coming in.
    bool recording = false;
    bool stopPending = false;
    bool startArmed = false;
    bool stopArmed = false;
    bool levelCheck = false;
    bool intermittent = false;
    bool pingPong = false;
    RecordingState recordingState = RecordingState::idle;

    PlayStatus playStatus = PlayStatus::none;
    // The fast play rate the play status was set with.
    int playStatusRate = 0;

    RowKind selectedRow = RowKind::none;
    bool undoAvailable = false;
    // Songs wait on the song clipboard to be pasted.
    bool clipboardHasSongs = false;
};

DeckStatus deckStatusOf(const Deck& deck);

}  // namespace tavisto
