#pragma once
// eSpeak NG speaking straight to the sound server, for desktops without a
// speech service.

#include <string>

namespace tavisto {

class EspeakVoice {
public:
    EspeakVoice() = default;
    ~EspeakVoice();
    EspeakVoice(const EspeakVoice&) = delete;
    EspeakVoice& operator=(const EspeakVoice&) = delete;

    // Loads the synthesiser with a Japanese voice; false when it is missing.
    bool open();
    bool isOpen() const { return open_; }

    bool say(const std::string& text);
    void cancel();
    bool isSpeaking() const;

private:
    bool open_ = false;
    bool tried_ = false;
};

}  // namespace tavisto
