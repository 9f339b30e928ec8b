#pragma once
// Spoken progress of long operations: a percentage now and then, never over
// other speech.

#include "base/speechPort.h"

#include <functional>

namespace tavisto {

class ProgressSpeech {
public:
    // Seconds on any steady scale; the default is the system's steady clock.
    using Clock = std::function<double()>;

    explicit ProgressSpeech(Clock clock = {});

    // An operation starts: the next figure is due more than 5 s from now.
    void resetProgressSpeech();

    // Speaks " <percent>%　終了" when the reader is quiet and more than five
    // whole seconds passed since the last figure (or the reset). The caller
    // sets its bar to value itself.
    void speakProgress(SpeechPort& port, double value, double maximum);

private:
    Clock clock_;
    double last_ = 0;
};

}  // namespace tavisto
