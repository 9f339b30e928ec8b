/*
 * Keeps a window's recent-tape list, newest first and capped at kMaxEntries, and moves it to and
 * from the History section of an ini file. load feeds each stored path through addToFileHistory,
 * so loaded entries get the same duplicate removal and cap.
 */
#include "app/fileHistory.h"

#include "base/iniFileLib.h"

#include <algorithm>

namespace tavisto {

void FileHistory::addToFileHistory(const std::string& path)
{
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    // Cutting to nine before the insert leaves ten after it.
    if (entries_.size() >= kMaxEntries) {
        entries_.resize(kMaxEntries - 1);
    }
    entries_.insert(entries_.begin(), path);
}

void FileHistory::load(const IniFile& ini)
{
    std::int16_t n = 0;
    ini.readIniInt16("History", "NumHistory", n);
    n = std::min<std::int16_t>(n, static_cast<std::int16_t>(kMaxEntries));
    // Counting down makes History0 the last one added, so it ends on top. A count of zero or below
    // adds nothing.
    for (int i = n - 1; i >= 0; --i) {
        std::string path;
        ini.readIniString("History", "History" + std::to_string(i), path);
        if (!path.empty()) {
            addToFileHistory(path);
        }
    }
}

bool FileHistory::save(IniFile& ini) const
{
    IniFile::Batch batch(ini);
    ini.writeIniNumber("History", "NumHistory", static_cast<double>(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        ini.writeIniString("History", "History" + std::to_string(i), entries_[i]);
    }
    return batch.commit();
}

}  // namespace tavisto
