/*
 * Follows whether audio is in sound, a counted pause, or silence, one buffer at a time, and turns
 * its transitions into actions for the recorder. While a start is armed the state only decides
 * when to start; during a recording it yields stops, song delimiters and automatic stops. The
 * import variant reuses the recording table but reports only delimiters.
 */
#include "engine/silenceDetector.h"

namespace tavisto {

// Sound and a pause being counted read alike in both tables; true when this
// buffer declared silence.
bool SilenceDetector::soundOrPause(bool blank, const Settings& settings)
{
    if (blankState == sound) {
        if (blank) {
            blankState = pause;
            blankCount = 0;
        }
        return false;
    }
    if (!blank) {
        blankState = sound;
        return false;
    }
    // Threshold 3: a blank buffer in sound enters pause at 0, three more reach 3 and declare
    // silence, four blank buffers in all.
    ++blankCount;
    if (blankCount >= settings.blankCountThreshold) {
        blankState = silence;
        return true;
    }
    return false;
}

SilenceDetector::Action SilenceDetector::updateBlankStateMachine(bool blank, bool armedToStart, bool recording,
                                                                 bool recStopArmed, const Settings& settings)
{
    if (armedToStart) {
        switch (blankState) {
        case undecided:
            blankState = blank ? silence : sound;
            break;
        case sound:
        case pause:
            soundOrPause(blank, settings);
            break;
        case silence:
            if (!blank) {
                blankState = sound;
                return Action::startRecording;
            }
            break;
        default:
            break;
        }
        return Action::none;
    }
    if (!recording) {
        return Action::none;
    }
    switch (blankState) {
    case started:
        if (!blank) {
            blankState = sound;
        }
        break;
    case sound:
    case pause:
        // Silence stops the recording here only while the stop is armed.
        if (soundOrPause(blank, settings) && recStopArmed) {
            return Action::stopRecording;
        }
        break;
    case silence:
        if (!blank) {
            blankState = sound;
            return settings.useAutoSongDelimiter ? Action::insertDelimiter : Action::none;
        }
        // The count keeps growing from where the pause left it, toward the separate stop
        // threshold.
        ++blankCount;
        if (blankCount >= settings.blankCountRecStopThreshold && settings.useBlankRecStop) {
            return Action::autoStop;
        }
        break;
    default:
        break;
    }
    return Action::none;
}

bool SilenceDetector::updateBlankStateMachineForImport(bool blank, const Settings& settings)
{
    if (blankState == silence && !blank) {
        blankState = sound;
        return settings.useAutoSongDelimiter;
    }
    if (blankState == silence) {
        ++blankCount;
        return false;
    }
    // Other states use the recording table with nothing armed, so its actions are discarded.
    updateBlankStateMachine(blank, false, true, false, settings);
    return false;
}

}  // namespace tavisto
