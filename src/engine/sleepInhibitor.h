#pragma once
// Keeps the machine from sleeping while a deck records, waits armed or
// monitors. The decks say when; LogindSleepInhibitor holds the lock.

#include <string>

namespace tavisto {

class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;

    // One deck needs the machine awake, for a reason the desktop may show;
    // the lock is held while any deck's acquire is not yet released. UI
    // thread; false when the lock service refused or is missing (the deck
    // carries on and asks again at its next tick; the lock may answer
    // without asking the service again for a while).
    virtual bool acquire(const std::string& why) = 0;

    // That deck no longer needs it; called once per successful acquire; UI
    // thread; cannot fail.
    virtual void release() = 0;
};

}  // namespace tavisto
