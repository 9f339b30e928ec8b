#pragma once
// The silence detector: turns each buffer's blank verdict into song structure.
// It only decides; the recorder carries out what it asks for, so the WAV
// import can run the same table without side effects.

#include "base/settings.h"

#include <cstdint>

namespace tavisto {

class SilenceDetector {
public:
    enum State : std::int16_t { undecided = 0, started = 1, sound = 2, pause = 3, silence = 4 };
    enum class Action { none, startRecording, stopRecording, insertDelimiter, autoStop };

    std::int16_t blankState = undecided;
    std::int32_t blankCount = 0;

    // One recorded or armed buffer. armedToStart: the start is armed and this
    // is not a level check; recStopArmed: the stop waits for the song's end.
    // After startRecording the caller sets blankState to sound.
    Action updateBlankStateMachine(bool blank, bool armedToStart, bool recording, bool recStopArmed,
                                   const Settings& settings);

    // The recording table without starting or stopping: true when a song
    // delimiter belongs before the current piece.
    bool updateBlankStateMachineForImport(bool blank, const Settings& settings);

private:
    bool soundOrPause(bool blank, const Settings& settings);
};

}  // namespace tavisto
