#pragma once
// eSpeak NG speaking straight to the sound server, for desktops without a
// speech service.

#include "ui/speech/speechQueue.h"

#include <QTimer>

#include <string>

namespace tavisto {

class EspeakVoice {
public:
    EspeakVoice() = default;
    ~EspeakVoice();
    EspeakVoice(const EspeakVoice&) = delete;
    EspeakVoice& operator=(const EspeakVoice&) = delete;

    // Loads the synthesiser with a Japanese voice, without touching the
    // sound output; false when it is missing.
    bool open();
    bool isOpen() const { return open_; }

    // Queues text by the rules of SpeechQueue; the sound output is opened
    // with the first text. Where no sound server runs, that is said once on
    // stderr and nothing is spoken until one runs.
    bool say(const std::string& text, SpeechPriority priority = SpeechPriority::event);
    // Stops the text being said and forgets those waiting.
    void cancel();
    bool isSpeaking() const;

private:
    bool openAudio();
    // Hands the next waiting text to the synthesiser once the last one ended.
    void pump();

    SpeechQueue queue_;
    QTimer pumpTimer_;
    unsigned int current_ = 0;  // the synthesiser's id of the text being said

    bool open_ = false;
    bool tried_ = false;
    bool audioOpen_ = false;
    bool audioFailed_ = false;
    bool noServerReported_ = false;
};

// True when a PulseAudio (or PipeWire) server answers on its socket, or the
// server is set to an address this cannot check.
bool soundServerReachable();

}  // namespace tavisto
