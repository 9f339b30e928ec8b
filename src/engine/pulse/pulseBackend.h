#pragma once
// The sound server through libpulse's threaded main loop. libpulse's thread
// moves bytes between the server and the queued buffers and sets their done
// flags; everything else runs on the caller's (UI) thread under the loop's lock.
// Device names are the server's source and sink descriptions, but a sink's
// monitor is named as the sound the computer plays; open also takes the
// server's own (stable) names.

#include "engine/audioBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace tavisto {

class BackendConnection;

class PulseBackend : public AudioBackend {
public:
    PulseBackend();
    ~PulseBackend() override;

    bool listDevices(AudioDirection dir, std::vector<std::string>& names, AudioError& err) override;
    bool listDeviceEntries(AudioDirection dir, std::vector<AudioDevice>& devices, AudioError& err) override;
    std::string preferredDevice(AudioDirection dir) override;
    std::unique_ptr<AudioStream> open(AudioDirection dir, const std::string& deviceName, const WaveFormat& format,
                                      std::uint32_t bufferBytes, AudioError& err) override;

private:
    // The live connection, made on first use and made again after the server
    // went away; nullptr with err set when the server cannot be reached.
    std::shared_ptr<BackendConnection> connection(AudioError& err);

    std::shared_ptr<BackendConnection> connection_;
};

}  // namespace tavisto
