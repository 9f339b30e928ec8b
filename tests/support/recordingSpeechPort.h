#pragma once
// A speech port that records what would be spoken.

#include "base/speechPort.h"

#include <string>
#include <vector>

namespace tavisto::test {

class RecordingSpeechPort : public SpeechPort {
public:
    std::vector<std::string> spoken;       // speakText and speakTextAndWait
    std::vector<std::string> focusSpoken;  // speakFocusText
    bool speaking = false;                 // what isSpeaking answers
    int stops = 0;

    void speakText(const std::string& text) override { spoken.push_back(text); }
    void speakFocusText(const std::string& text) override { focusSpoken.push_back(text); }
    void speakTextAndWait(const std::string& text) override
    {
        ++stops;
        spoken.push_back(text);
    }
    bool isSpeaking() override { return speaking; }
    void stopSpeaking() override { ++stops; }
};

}  // namespace tavisto::test
