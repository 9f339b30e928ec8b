#pragma once
// `tavisto --key N [--release]`: a keypad key handed to the running instance,
// for desktops where the program cannot catch the keypad itself and the user
// binds the keys to this command in the desktop's shortcut settings.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavisto {

struct KeyRequest {
    int digit = 0;          // keypad 0 to 9
    bool released = false;  // --release: the key went up
    // When the handing process started (steady clock, nanoseconds); -1 unknown.
    std::int64_t madeAt = -1;
};

// Now on the clock every process of the machine shares, for madeAt.
std::int64_t keyRequestClock();

// True when the arguments ask to hand over a key (one of them is "--key"),
// whether or not they are well formed.
bool asksToHandOverKey(const std::vector<std::string>& args);

// "--key N" with N one digit, and "--release" at most once, in any order and
// nothing else; nullopt otherwise.
std::optional<KeyRequest> parseKeyRequest(const std::vector<std::string>& args);

// The line that goes over the hand-over socket (with madeAt when known), and
// its reading at the running instance; a line that is not exactly one of ours
// gives nullopt, so it is taken as an ordinary command line.
std::string keyRequestLine(const KeyRequest& request);
std::optional<KeyRequest> keyRequestOfLine(const std::string& line);

// What `tavisto --key` prints when its arguments are wrong.
const char* keyRequestUsage();

// Each key comes from a process of its own, and a quick tap's release can
// overtake its press. The keys to act on, in order, for each arrival: a press
// made before the last release of its key is acted on and released again, so
// the tap happens and nothing stays held.
class KeyOrder {
public:
    std::vector<KeyRequest> arrive(const KeyRequest& request);

private:
    std::int64_t lastRelease_[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace tavisto
