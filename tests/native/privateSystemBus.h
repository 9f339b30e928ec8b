#pragma once
// A D-Bus daemon of the test's own, standing in for the system bus of this
// process (DBUS_SYSTEM_BUS_ADDRESS), with mock services from python3-dbusmock.

#include "support/tempDir.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavisto::test {

class PrivateSystemBus {
public:
    PrivateSystemBus();
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    bool ok() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

    // Starts dbusmock's template (e.g. "logind") with its JSON parameters and
    // waits until it owns busName; false when it never did.
    bool startTemplate(const std::string& templateName, const std::string& parametersJson, const std::string& busName);

private:
    bool nameHasOwner(const std::string& busName) const;

    TempDir dir_;
    std::string address_;
    std::string oldAddress_;
    bool hadOldAddress_ = false;
    std::vector<pid_t> children_;
};

}  // namespace tavisto::test
