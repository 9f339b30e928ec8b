#pragma once
// The status bar's words for what the deck does ("recStatus", "playStatus").
// Plain C++, so that every test can read a state as the user reads it.

#include "engine/deckStatus.h"

#include <string>

namespace tavisto {

std::string recStatusText(RecordingState state);
// fastRate: the rate fast play was set with.
std::string playStatusText(PlayStatus status, int fastRate);

}  // namespace tavisto
