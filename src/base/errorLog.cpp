#include "base/errorLog.h"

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
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f) {
        return false;
    }
    const std::string line = text + "\r\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    return (std::fclose(f) == 0) && written;
}

}  // namespace tavisto
