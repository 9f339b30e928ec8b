#include "ui/accessibility/statusSpeaker.h"
#include "ui/controls/statusTexts.h"

#include "engine/deck.h"
#include "ui/speech/voice.h"

#include <utility>

namespace tavisto {

std::vector<std::string> statusChangeText(const StatusTexts& before, const StatusTexts& after, bool byUser)
{
    std::string rec;
    if (after.rec != before.rec) {
        // The recording side falls silent: the recording or its wait ended.
        rec = after.rec.empty() ? "録音停止" : byUser ? after.rec : "";
    }
    std::string play;
    const bool idle = after.activity == DeckActivity::idle;
    // Shown again by the user's own command and nothing runs: an end or a
    // refusal met once more.
    const bool shownAgain = byUser && idle && after.playShown != before.playShown;
    if (!after.play.empty() && (after.play != before.play || shownAgain)) {
        // Without the user, only what is left standing when playback ended.
        if (byUser || idle) {
            play = after.play;
        }
    } else if (after.play.empty() && idle && before.activity != DeckActivity::idle) {
        play = before.activity == DeckActivity::monitoring ? "モニタ停止" : "再生停止";
    }
    std::vector<std::string> parts;
    for (std::string* part : {&rec, &play}) {
        if (!part->empty()) {
            parts.push_back(std::move(*part));
        }
    }
    return parts;
}

StatusSpeaker::StatusSpeaker(Deck& deck, Voice& voice, std::function<void(const std::string&)> speak)
    : deck_(deck), voice_(voice), speak_(std::move(speak))
{
    heard_ = now();
    textsBefore_ = voice_.textsHandedOver();
}

StatusTexts StatusSpeaker::now() const
{
    StatusTexts t;
    const DeckStatus s = deckStatusOf(deck_);
    t.rec = recStatusText(s.recordingState);
    t.play = playStatusText(s.playStatus, s.playStatusRate);
    t.playShown = deck_.player.playStatusShown();
    t.activity = s.activity;
    return t;
}

void StatusSpeaker::begin()
{
    ++depth_;
}

void StatusSpeaker::end()
{
    if (--depth_ == 0) {
        tell(true);
    }
}

void StatusSpeaker::afterTick()
{
    if (depth_ == 0) {
        tell(false);
    }
}

void StatusSpeaker::tell(bool byUser)
{
    const StatusTexts after = now();
    std::string text;
    for (const std::string& part : statusChangeText(heard_, after, byUser)) {
        // A message box says some of them itself (an empty play list, no tape).
        if (!voice_.handedOverSince(textsBefore_, part)) {
            text += (text.empty() ? "" : " ") + part;
        }
    }
    heard_ = after;
    if (!text.empty()) {
        speak_(text);
    }
    textsBefore_ = voice_.textsHandedOver();
}

}  // namespace tavisto
