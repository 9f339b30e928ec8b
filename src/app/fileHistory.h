#pragma once
// A window's list of recently used tapes, most recent first (section History).

#include <string>
#include <vector>

namespace tavisto {

class IniFile;

class FileHistory {
public:
    static constexpr std::size_t kMaxEntries = 10;

    // Puts path on top; an equal entry (same letters, same case) moves there
    // instead of appearing twice; the oldest falls off beyond ten.
    void addToFileHistory(const std::string& path);
    void clear() { entries_.clear(); }
    const std::vector<std::string>& entries() const { return entries_; }

    // "NumHistory" and "History0" ... ; entries are added oldest first so that
    // History0 ends on top.
    void load(const IniFile& ini);
    bool save(IniFile& ini) const;

private:
    std::vector<std::string> entries_;
};

}  // namespace tavisto
