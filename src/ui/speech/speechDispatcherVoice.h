#pragma once
// One connection to speech-dispatcher (the address of SPEECHD_ADDRESS or the
// user's default). Orca speaks through the same service.

#include "ui/speech/speechQueue.h"

#include <string>

namespace tavisto {

class SpeechDispatcherVoice {
public:
    SpeechDispatcherVoice() = default;
    ~SpeechDispatcherVoice();
    SpeechDispatcherVoice(const SpeechDispatcherVoice&) = delete;
    SpeechDispatcherVoice& operator=(const SpeechDispatcherVoice&) = delete;

    // Connects; with autospawn the service is started when it is not running.
    // False when it cannot be reached.
    bool open(bool autospawn);
    bool isOpen() const { return connection_ != nullptr; }
    void close();

    // Queues text with the service's priority for it (event: message, focus:
    // text, progress: progress), which orders and cuts texts of every client
    // alike. A failed call closes the connection (the service went away);
    // false then.
    bool say(const std::string& text, SpeechPriority priority = SpeechPriority::event);
    // Stops what this program is saying and forgets what it still has queued.
    void cancel();
    // Between the start of the last text and its end or cancel notice.
    bool isSpeaking() const;

private:
    void* connection_ = nullptr;  // SPDConnection, an unnamed struct of the C library
};

}  // namespace tavisto
