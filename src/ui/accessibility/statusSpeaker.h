#pragma once
// The deck's status texts spoken: screen readers leave the status bar alone,
// so what a user's command changed there, and an end the deck reached by
// itself (the tape's or the play list's end, a recording that stopped), is
// said aloud.

#include "engine/deckStatus.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavisto {

class Deck;
class Voice;

// The status as the user last heard of it.
struct StatusTexts {
    std::string rec;   // "recStatus"
    std::string play;  // "playStatus"
    std::uint64_t playShown = 0;  // how often a "playStatus" text was shown
    DeckActivity activity = DeckActivity::idle;
};

// What to say of a change from before to after: the recording side's text,
// then the playing side's, each only when there is news. byUser: a command
// or key of the user made it; otherwise only ends are told.
std::vector<std::string> statusChangeText(const StatusTexts& before, const StatusTexts& after, bool byUser);

class StatusSpeaker {
public:
    // Speaks through speak, which hands the text to voice.
    StatusSpeaker(Deck& deck, Voice& voice, std::function<void(const std::string&)> speak);

    // A command or key in progress; what changed is told when the outermost
    // one ends, once, whatever ran inside it (engine ticks of a dialog too).
    class UserAction {
    public:
        explicit UserAction(StatusSpeaker& speaker) : speaker_(speaker) { speaker_.begin(); }
        ~UserAction() { speaker_.end(); }
        UserAction(const UserAction&) = delete;
        UserAction& operator=(const UserAction&) = delete;

    private:
        StatusSpeaker& speaker_;
    };

    // A UserAction's two halves, for callers that signal them apart.
    void begin();
    void end();
    // After an engine tick: the ends it reached.
    void afterTick();

private:
    StatusTexts now() const;
    void tell(bool byUser);

    Deck& deck_;
    Voice& voice_;
    std::function<void(const std::string&)> speak_;
    int depth_ = 0;
    StatusTexts heard_;
    std::uint64_t textsBefore_ = 0;
};

}  // namespace tavisto
