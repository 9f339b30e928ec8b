#pragma once
// What the wave layer needs from the window that owns it: the recording,
// playback and monitoring paths it drains buffers through, the meter drawing,
// and what the window is doing.
// Every call comes on the UI thread; the defaults do nothing, for a window
// without that part.

#include "engine/audioBackend.h"

#include <cstdint>

namespace tavisto {

// Who keeps wave-in open; see WaveIo::stopWaveInputIfNecessary.
struct WaveInputUse {
    bool recording = false;
    bool stopPending = false;
    bool monitoring = false;
    bool armed = false;
    bool intermittent = false;
};

class WaveIoHost {
public:
    virtual ~WaveIoHost() = default;

    // The input path for input buffer index, which the device has finished
    // and the wave layer has taken off its queue: the host queues it again,
    // holds it or passes it on. While draining after a stop wave-in is no
    // longer open, so nothing is metered or queued again. Cannot fail.
    virtual void inputBufferDone(int index) = 0;

    // The output path (playback or monitoring) for output buffer index, taken
    // off the queue. Cannot fail.
    virtual void outputBufferDone(int index) = 0;

    // A stop of wave-in deferred while an input buffer was processed has
    // now closed it.
    virtual void waveInputStoppedLate() {}

    // Wave-in failed to open: finish a recording block that is still held.
    virtual void finishRecordBlockIfHeld() {}

    // Wave-out opened / closed: the volume dialog follows this program's stream.
    virtual void waveOutputStarted() {}
    virtual void waveOutputStopped() {}

    // Wave-out closed while monitoring held back an input buffer: hand it on.
    virtual void passHeldMonitorBuffer() {}

    // Meter 0 (recording) or 1 (playback) of the wave layer has a new state to draw.
    virtual void levelDisplayChanged(int meter) { (void)meter; }

    // Stops recording, playback, monitoring and arming before buffers change.
    virtual void stopAllActivities() {}

    virtual bool isRecordableWindow() const { return false; }

    // The engine tick's interval follows the wave buffer time.
    virtual void setTickInterval(int milliseconds) { (void)milliseconds; }

    virtual WaveInputUse waveInputUse() const { return {}; }

    // A stream input told of a fault, its return, its end or a new title.
    virtual void streamNotice(const StreamNotice& notice) { (void)notice; }
};

}  // namespace tavisto
