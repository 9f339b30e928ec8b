#pragma once
// "errorLog.txt": device and mixer diagnostics only, emptied at every start.

#include <string>

namespace tavisto {

class ErrorLog {
public:
    explicit ErrorLog(std::string path = {});

    const std::string& path() const { return path_; }

    // Removes the log; called once at start. A failure is ignored.
    void clear() const;

    // Appends text and CR LF. Returns false when the file cannot be written;
    // callers ignore it, since the log is a diagnostic and nothing depends on it.
    bool writeErrorLog(const std::string& text) const;

private:
    std::string path_;
};

}  // namespace tavisto
