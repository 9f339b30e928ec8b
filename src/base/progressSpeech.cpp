/*
 * Rations spoken progress figures by an injectable clock, keeping in last_ the time of the last
 * figure or reset.
 */
#include "base/progressSpeech.h"

#include <chrono>
#include <cmath>

namespace tavisto {

ProgressSpeech::ProgressSpeech(Clock clock) : clock_(std::move(clock))
{
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    last_ = clock_();
}

void ProgressSpeech::resetProgressSpeech()
{
    last_ = clock_();
}

void ProgressSpeech::speakProgress(SpeechPort& port, double value, double maximum)
{
    // A skipped call leaves last_ alone, so a figure that is due is spoken at the first call after
    // the reader falls quiet.
    if (port.isSpeaking()) {
        return;
    }
    const double now = clock_();
    // Whole seconds passed, counted as boundaries crossed.
    if (std::floor(now) - std::floor(last_) <= 5) {
        return;
    }
    last_ = now;
    // lrint rounds to the nearest whole percent; a maximum of zero or below gives 0%.
    const long percent = maximum > 0 ? std::lrint(value * 100 / maximum) : 0;
    port.speakProgressText(" " + std::to_string(percent) + "%　終了");
}

}  // namespace tavisto
