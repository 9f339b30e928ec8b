#pragma once
// What a tape asks of the deck that owns it: the engine and window behind it.
// Every default does nothing, so a tape without an engine (the command-line
// tool, tests) needs no code of its own.

#include "tape/tapeRecords.h"

#include <string>

namespace tavisto {

class TapeOwner {
public:
    virtual ~TapeOwner() = default;

    // Stops recording, playing and monitoring before the tape closes; UI thread; cannot fail.
    virtual void stopAllActivities() {}

    // Aborts the live recording because the tape can take no more; UI thread; cannot fail.
    virtual void abortRecording() {}

    // Arms the automatic power-off after a live recording filled the disk; UI thread; cannot fail.
    virtual void armPowerOff() {}

    // Endless recording: deletes at least one minute of the oldest songs to make
    // room; UI thread; false (already reported) when nothing could be freed.
    virtual bool dropOldestForEndless() { return false; }

    // Whether another window has exactly this path open (case-sensitive); UI thread.
    virtual bool isOpenInAnotherWindow(const std::string& /*path*/) { return false; }

    // A tape was opened or created: refresh displays, history, start the time
    // machine; UI thread; cannot fail.
    virtual void tapeOpened() {}

    // The tape was closed: empty the displays, clear undo; UI thread; cannot fail.
    virtual void tapeClosed() {}

    // The tape's format was read from its file; UI thread; cannot fail.
    virtual void formatChanged() {}

    // The running playback's read cursor, or null when nothing plays; UI thread.
    virtual TapeLocation* playCursor() { return nullptr; }
};

}  // namespace tavisto
