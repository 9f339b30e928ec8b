#pragma once
// A tape in a private folder with a recording port and an owner that notes
// what the tape asked of it.

#include "base/settings.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"

#include <memory>
#include <string>
#include <vector>

namespace tavisto::test {

class NotingOwner : public TapeOwner {
public:
    std::vector<std::string> calls;
    bool openElsewhere = false;
    bool dropSucceeds = false;
    TapeLocation* cursor = nullptr;

    void stopAllActivities() override { calls.push_back("stopAllActivities"); }
    void abortRecording() override { calls.push_back("abortRecording"); }
    void armPowerOff() override { calls.push_back("armPowerOff"); }
    bool dropOldestForEndless() override
    {
        calls.push_back("dropOldestForEndless");
        return dropSucceeds;
    }
    bool isOpenInAnotherWindow(const std::string&) override { return openElsewhere; }
    TapeLocation* playCursor() override { return cursor; }
};

struct TapeFixture {
    TempDir dir;
    RecordingMessagePort port;
    NotingOwner owner;
    Settings settings;
    NewTapeSettings newTape{true, 10, 10};
    std::unique_ptr<Tape> tape = std::make_unique<Tape>(port, owner, settings, newTape);

    std::string path(const std::string& name = "t.tap") const { return dir.file(name); }

    // Another window's view of the same settings, for reopening.
    std::unique_ptr<Tape> anotherTape() { return std::make_unique<Tape>(port, owner, settings, newTape); }

    bool shown(const std::string& text) const
    {
        for (const ShownMessage& m : port.shown) {
            if (m.text == text) {
                return true;
            }
        }
        return false;
    }
};

// n bytes of a pattern that differs at every position of a run.
inline std::vector<unsigned char> pattern(std::size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<unsigned char>((i * 31 + seed * 17 + (i >> 8)) % 251 + 1);
    }
    return v;
}

}  // namespace tavisto::test
