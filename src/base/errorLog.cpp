/*
 * Appends text lines to one diagnostics file and deletes it on request. An empty path turns both
 * operations off, and masked stream addresses keep passwords out of the log.
 */
#include "base/errorLog.h"

#include "base/streamUrl.h"

#include <cstdio>
#include <utility>

namespace tavisto {

ErrorLog::ErrorLog(std::string path) : path_(std::move(path)) {}

void ErrorLog::clear() const
{
    if (!path_.empty()) {
        std::remove(path_.c_str());
    }
}

bool ErrorLog::writeErrorLog(const std::string& text) const
{
    if (path_.empty()) {
        return false;
    }
    // Binary append mode, so the CR LF is written exactly as given.
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f) {
        return false;
    }
    // A stream's address may carry a password; the log never does.
    const std::string line = maskUrlUserInfo(text) + "\r\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    // The fclose result counts as well, because a buffered write can fail only when the file is
    // closed.
    return (std::fclose(f) == 0) && written;
}

}  // namespace tavisto
