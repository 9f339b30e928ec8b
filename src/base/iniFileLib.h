#pragma once
// The settings file: INI text read and written key by key with typed rules.
// A missing key keeps the caller's current value, so defaults are simply the
// values set before reading. The file is read once and kept; a change starts
// from the file as it then is. A Batch gathers many writes into one
// replacement of the file. Anything but a regular file reads as empty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavisto {

class IniFile {
public:
    explicit IniFile(std::string path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& path() const { return path_; }

    // Forgets what was read: the next read sees the file as it is now.
    void reload() { loaded_ = false; }

    // The stored value (at most 255 bytes, cut at a NUL), or nothing when the
    // section or key is missing. Sections and keys ignore letter case; of
    // duplicates the first wins.
    std::optional<std::string> getValue(const std::string& section, const std::string& key) const;

    // Replaces or adds the key. The file is replaced whole through a temporary
    // file and a rename, so a failure leaves the old file as it was; false then.
    bool setValue(const std::string& section, const std::string& key, const std::string& value);

    // Removes a whole section; false when the file could not be written.
    bool removeSection(const std::string& section);

    void readIniString(const std::string& section, const std::string& key, std::string& value) const;
    bool writeIniString(const std::string& section, const std::string& key, const std::string& value);
    void readIniBoolean(const std::string& section, const std::string& key, bool& value) const;
    bool writeIniBoolean(const std::string& section, const std::string& key, bool value);
    void readIniInt16(const std::string& section, const std::string& key, std::int16_t& value) const;
    void readIniInt32(const std::string& section, const std::string& key, std::int32_t& value) const;
    void readIniDouble(const std::string& section, const std::string& key, double& value) const;
    bool writeIniNumber(const std::string& section, const std::string& key, double value);
    void readIniDate(const std::string& section, const std::string& key, double& value) const;
    bool writeIniDate(const std::string& section, const std::string& key, double value);
    void readColumnWidth(const std::string& key, double& width) const;
    bool writeColumnWidth(const std::string& key, double width);

    // While a Batch lives, writes go to memory and reads see them; the file is
    // replaced once when the outermost Batch ends.
    class Batch {
    public:
        explicit Batch(IniFile& ini);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Writes now; false when the file could not be replaced.
        bool commit();

    private:
        IniFile& ini_;
        bool committed_ = false;
    };

private:
    std::vector<std::string> load() const;
    const std::vector<std::string>& current(std::vector<std::string>& scratch) const;
    std::vector<std::string> editable() const;
    bool store(std::vector<std::string> lines);
    bool save(const std::vector<std::string>& lines) const;

    std::string path_;
    int batchDepth_ = 0;
    bool batchDirty_ = false;
    std::vector<std::string> batchLines_;
    mutable bool loaded_ = false;
    mutable std::vector<std::string> cachedLines_;
};

// VB's Val: the number at the start of text (blanks skipped; "&H" hex, "&O"
// octal, where four hex digits or fewer read as a signed 16-bit value); 0 when
// there is none.
double leadingNumber(const std::string& text);

// Str(): a blank before values >= 0, no zero before the decimal point
// (0.4 -> " .4", -0.5 -> "-.5").
std::string formatIniNumber(double value);

}  // namespace tavisto
