#pragma once
// The order in which texts are said by a reader that has no priorities of
// its own (eSpeak NG): the rules speech-dispatcher applies to its message,
// text and progress priorities, so both readers are heard alike.

#include <deque>
#include <string>

namespace tavisto {

enum class SpeechPriority {
    event,     // said in full and in order; cuts a focus text
    focus,     // waits behind events; cut by the next focus text
    progress,  // waits behind everything; replaced by the next progress text
};

class SpeechQueue {
public:
    // Queues text; true when the text being said must be cut off for it.
    bool push(const std::string& text, SpeechPriority priority);
    // Takes the next text to say once nothing is being said; false when none.
    bool next(std::string& text);
    // The text being said ended (finished or cut off).
    void ended() { speaking_ = false; }
    void clear();
    bool speaking() const { return speaking_; }
    bool empty() const { return waiting_.empty(); }

private:
    struct Item {
        std::string text;
        SpeechPriority priority;
    };
    void drop(SpeechPriority priority);

    std::deque<Item> waiting_;
    bool speaking_ = false;
    SpeechPriority current_ = SpeechPriority::event;
};

}  // namespace tavisto
