#pragma once
// Monitoring as the recording side meets it: the input path hands buffers to
// it, and buffers come back through Recorder::processMonitoredBuffer once
// heard. Monitoring itself (start, stop, the held-back buffer) is playback's.

#include <cstdint>

namespace tavisto {

class MonitorPath {
public:
    virtual ~MonitorPath() = default;

    // Input path while monitoring: holds the first buffer back, else sends the
    // held one and then this one to wave-out; UI thread; a refused send was
    // shown by the wave layer.
    virtual void sendInputForMonitor(int index) = 0;

    // The output path for the monitored buffer at outHead: takes it off the
    // queue and passes it to the recording side; UI thread; cannot fail.
    virtual void processMonitorOutput() = 0;

    // Wave-out closed: the held-back buffer goes to the recording side; UI
    // thread; cannot fail.
    virtual void passHeldMonitorBuffer() = 0;

    // Bytes of the input buffer held back, 0 when none; UI thread.
    virtual std::uint32_t savedBytesForMonitor() const = 0;
};

}  // namespace tavisto
