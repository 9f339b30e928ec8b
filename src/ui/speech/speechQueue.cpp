#include "ui/speech/speechQueue.h"

#include <algorithm>

namespace tavisto {

void SpeechQueue::drop(SpeechPriority priority)
{
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [priority](const Item& item) { return item.priority == priority; }),
                   waiting_.end());
}

bool SpeechQueue::push(const std::string& text, SpeechPriority priority)
{
    switch (priority) {
    case SpeechPriority::event: {
        // Behind the events already waiting, before any focus text; a focus
        // text is out of date once something happened.
        drop(SpeechPriority::focus);
        const auto firstOther = std::find_if(waiting_.begin(), waiting_.end(),
                                             [](const Item& item) { return item.priority != SpeechPriority::event; });
        waiting_.insert(firstOther, Item{text, priority});
        return speaking_ && current_ == SpeechPriority::focus;
    }
    case SpeechPriority::focus:
        drop(SpeechPriority::focus);
        drop(SpeechPriority::progress);
        waiting_.push_back(Item{text, priority});
        return speaking_ && current_ != SpeechPriority::event;
    case SpeechPriority::progress:
        // The figure being said finishes; only the newest waits for it.
        drop(SpeechPriority::progress);
        waiting_.push_back(Item{text, priority});
        return false;
    }
    return false;
}

bool SpeechQueue::next(std::string& text)
{
    if (speaking_ || waiting_.empty()) {
        return false;
    }
    text = waiting_.front().text;
    current_ = waiting_.front().priority;
    waiting_.pop_front();
    speaking_ = true;
    return true;
}

void SpeechQueue::clear()
{
    waiting_.clear();
    speaking_ = false;
}

}  // namespace tavisto
