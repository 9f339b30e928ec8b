/*
 * Reads and edits an INI-style settings file that is held as a list of UTF-8 lines. Plain reads
 * come from a cache that is loaded once. Each change starts from a fresh read of the file (or from
 * the open batch's lines), edits one section or key, and saves. A save writes a temporary file,
 * syncs it and renames it over the settings file, then refreshes the cache. A Batch groups several
 * changes into one save: only the outermost batch loads and saves. Inside a batch, reads also see
 * the changes not yet saved. The typed read helpers leave the caller's value unchanged when the
 * key is missing or empty, and the write helpers give each type a fixed text form.
 */
#include "base/iniFileLib.h"

#include "base/ansiText.h"
#include "base/dateTime.h"
#include "base/lib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace tavisto {
namespace {

// Values read longer than this are cut to this many bytes, at a UTF-8 character boundary.
const std::size_t kMaxValueBytes = 255;
// A settings file is a few kilobytes; anything this large is not one.
const std::streamsize kMaxFileBytes = 16 * 1024 * 1024;

// At most n bytes of s without splitting a UTF-8 character.
std::string utf8Prefix(const std::string& s, std::size_t n)
{
    if (s.size() <= n) {
        return s;
    }
    std::size_t end = n;
    // s[end] is the first byte left out. While it is a continuation byte, the cut falls inside a
    // character, so the cut moves back. Example: "aé" with n 2 gives "a".
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) {
        --end;
    }
    return s.substr(0, end);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trim(const std::string& s)
{
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isBlank(s[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(s[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are case-folded; other bytes must match exactly.
        if ((x < 0x80 ? std::tolower(x) : x) != (y < 0x80 ? std::tolower(y) : y)) {
            return false;
        }
    }
    return true;
}

// The section name of a "[name]" line, or nothing for other lines.
std::optional<std::string> sectionOf(const std::string& line)
{
    const std::string t = trim(line);
    // A header without a closing "]" takes the rest of the line as its name. Text after the "]" is
    // ignored.
    if (t.empty() || t[0] != '[') {
        return std::nullopt;
    }
    const auto close = t.find(']');
    return trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// Splits a "key=value" line; false for lines without "=" and comments.
bool splitEntry(const std::string& line, std::string& key, std::string& value)
{
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    key = trim(line.substr(0, eq));
    // A key that starts with ";" marks a comment line, even when the line contains "=".
    if (key.empty() || key[0] == ';') {
        return false;
    }
    value = trim(line.substr(eq + 1));
    // Only one pair of surrounding double quotes is removed.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return true;
}

// Line range [begin, end) of the first section with this name; begin is the
// header line. Nothing when the section is missing.
std::optional<std::pair<std::size_t, std::size_t>> findSection(const std::vector<std::string>& lines,
                                                                const std::string& section)
{
    // Only the first section with a matching name, compared without case, is used for reads,
    // writes and removal.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i]);
        if (!name || !equalsIgnoreCase(*name, section)) {
            continue;
        }
        std::size_t end = i + 1;
        // A section runs up to the next header line or to the end of the file.
        while (end < lines.size() && !sectionOf(lines[end])) {
            ++end;
        }
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<std::string>& lines, std::pair<std::size_t, std::size_t> range,
                                   const std::string& key)
{
    std::string k;
    std::string v;
    for (std::size_t i = range.first + 1; i < range.second; ++i) {
        if (splitEntry(lines[i], k, v) && equalsIgnoreCase(k, key)) {
            return i;
        }
    }
    return std::nullopt;
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        // Keeps writing after short writes and retries when interrupted (EINTR); any other error
        // fails the whole write.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Rounds to an integer type with halves to the even neighbour; false when the
// value does not fit, so the caller keeps its current value.
template <typename Int>
bool roundToInt(double d, Int& out)
{
    // In the default rounding mode, halves go to the even neighbour: 2.5 gives 2. A value out of
    // range, such as 40000 for int16, returns false.
    const double r = std::nearbyint(d);
    if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max())) {
        return false;
    }
    out = static_cast<Int>(r);
    return true;
}

}  // namespace

double leadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (isBlank(text[i]) || text[i] == '\n' || text[i] == '\r')) {
        ++i;
    }
    // "&H" starts a hex number and "&O" an octal one. For hex, up to 4 digits are read as a signed
    // 16-bit value, so "&HFFFF" gives -1, while "&H10000" gives 65536. For octal, values up to
    // 0xFFFF are read as 16-bit. A prefix with no digits gives 0.
    if (i + 1 < text.size() && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h' ||
                                                   text[i + 1] == 'O' || text[i + 1] == 'o')) {
        const bool hex = text[i + 1] == 'H' || text[i + 1] == 'h';
        const int base = hex ? 16 : 8;
        std::uint64_t v = 0;
        int digits = 0;
        for (i += 2; i < text.size(); ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0 || d >= base || v > 0xFFFFFFFFull) {
                break;
            }
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            ++digits;
        }
        const bool shortForm = hex ? digits <= 4 : v <= 0xFFFF;
        if (shortForm) {
            return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
        }
        return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    }
    // Reads an optional sign, then digits, then an optional fraction; text after the number is
    // ignored ("12px" gives 12). Text without digits, such as "abc" or "-.", gives 0.
    std::string number;
    std::size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
        number += text[j++];
    }
    bool digits = false;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
        number += text[j++];
        digits = true;
    }
    if (j < text.size() && text[j] == '.') {
        number += text[j++];
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            number += text[j++];
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    // The exponent marker can be "e", "E", "d" or "D" and is always passed to strtod as "e". A
    // marker with no digits after it is dropped, so "1.5e" gives 1.5.
    if (j < text.size() && (text[j] == 'e' || text[j] == 'E' || text[j] == 'd' || text[j] == 'D')) {
        std::string exponent = "e";
        std::size_t k = j + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
            exponent += text[k++];
        }
        bool expDigits = false;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) {
            exponent += text[k++];
            expDigits = true;
        }
        if (expDigits) {
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

// The form has a leading space for values that are not negative and "-" for negative ones, and a
// leading "0." loses its zero. Examples: 0.5 gives " .5", -0.25 gives "-.25", and 1e20 gives "
// 1E+20". A value that is not finite is written as " 0".
std::string formatIniNumber(double value)
{
    if (!std::isfinite(value)) {
        return " 0";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", std::fabs(value));
    std::string digits = buffer;
    if (digits.compare(0, 2, "0.") == 0) {
        digits.erase(0, 1);
    }
    return (value < 0 ? "-" : " ") + digits;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile::~IniFile() = default;

std::vector<std::string> IniFile::load() const
{
    std::vector<std::string> lines;
    // A FIFO or a device in the file's place reads as no file, never as a wait.
    const int fd = openRegularFile(path_, O_RDONLY);
    if (fd < 0) {
        return lines;
    }
    std::string bytes;
    char chunk[65536];
    // A missing file gives no lines. Reading stops once the byte count reaches the limit, and the
    // last chunk read may go past it by less than one chunk.
    while (static_cast<std::streamsize>(bytes.size()) < kMaxFileBytes) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::string text = decodeTextFile(bytes);
    std::size_t begin = 0;
    while (begin < text.size()) {
        // Splits on LF and drops a CR at the end of a line, so files with CR LF and files with LF
        // load the same way. A final newline does not add an empty last line.
        auto end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        begin = end + 1;
    }
    return lines;
}

const std::vector<std::string>& IniFile::current(std::vector<std::string>& scratch) const
{
    if (batchDepth_ > 0) {
        return batchLines_;
    }
    // Read once: a command reads dozens of keys.
    (void)scratch;
    // After the first load, plain reads do not see changes that another program makes to the file.
    // Only a save here refreshes the cache.
    if (!loaded_) {
        cachedLines_ = load();
        loaded_ = true;
    }
    return cachedLines_;
}

std::vector<std::string> IniFile::editable() const
{
    // A change starts from the file as it is now, so what another program
    // wrote since it was read is kept.
    return batchDepth_ > 0 ? batchLines_ : load();
}

std::optional<std::string> IniFile::getValue(const std::string& section, const std::string& key) const
{
    std::vector<std::string> scratch;
    const auto& lines = current(scratch);
    const auto range = findSection(lines, section);
    if (!range) {
        return std::nullopt;
    }
    const auto at = findKey(lines, *range, key);
    if (!at) {
        return std::nullopt;
    }
    std::string k;
    std::string v;
    splitEntry(lines[*at], k, v);
    return cutAtNul(utf8Prefix(v, kMaxValueBytes));
}

bool IniFile::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    std::vector<std::string> lines = editable();
    const std::string entry = key + "=" + value;
    const auto range = findSection(lines, section);
    if (!range) {
        // A missing section is added at the end of the file, after a blank line unless the last
        // line is already blank.
        if (!lines.empty() && !trim(lines.back()).empty()) {
            lines.emplace_back();
        }
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
        return store(std::move(lines));
    }
    if (const auto at = findKey(lines, *range, key)) {
        // Keep the key as it was spelt.
        std::string k;
        std::string v;
        splitEntry(lines[*at], k, v);
        lines[*at] = k + "=" + value;
        return store(std::move(lines));
    }
    std::size_t insertAt = range->second;
    // A new key goes after the section's last line that is not blank, so blank lines before the
    // next header stay where they are.
    while (insertAt > range->first + 1 && trim(lines[insertAt - 1]).empty()) {
        --insertAt;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    return store(std::move(lines));
}

bool IniFile::removeSection(const std::string& section)
{
    std::vector<std::string> lines = editable();
    const auto range = findSection(lines, section);
    if (!range) {
        // A missing section counts as success, and nothing is written.
        return true;
    }
    // The range also includes the blank lines that come before the next header, so they are
    // removed too.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->first),
                lines.begin() + static_cast<std::ptrdiff_t>(range->second));
    return store(std::move(lines));
}

bool IniFile::store(std::vector<std::string> lines)
{
    // Inside a batch the edit stays in memory and is marked dirty; the outermost commit writes it.
    if (batchDepth_ > 0) {
        batchLines_ = std::move(lines);
        batchDirty_ = true;
        return true;
    }
    return save(lines);
}

bool IniFile::save(const std::vector<std::string>& lines) const
{
    std::string text;
    // Every line is written with LF only, whatever line endings the file had when it was loaded.
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    const std::string folder = folderOf(path_);
    if (!folder.empty()) {
        makeFolders(folder);
    }
    // The temporary file is created in the same folder, so the rename replaces the settings file
    // in one step.
    std::string temp = path_ + ".XXXXXX";
    const int fd = ::mkstemp(&temp[0]);
    if (fd < 0) {
        return false;
    }
    struct stat old{};
    // An existing file's permissions are copied to the new file. A new file keeps mkstemp's
    // owner-only mode.
    if (::stat(path_.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    // The data must be on the disk before the rename makes it the settings file,
    // or a power cut could leave an empty file in place of the old one.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // On any failure the temporary file is deleted and the old settings file stays as it was.
    if (!written || !closed || ::rename(temp.c_str(), path_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    cachedLines_ = lines;
    loaded_ = true;
    return true;
}

IniFile::Batch::Batch(IniFile& ini) : ini_(ini)
{
    // Only the outermost batch loads the file; nested batches work on the same lines.
    if (ini_.batchDepth_++ == 0) {
        ini_.batchLines_ = ini_.load();
        ini_.batchDirty_ = false;
    }
}

IniFile::Batch::~Batch()
{
    // A batch that goes out of scope without a commit still writes its pending changes.
    if (!committed_) {
        commit();
    }
}

bool IniFile::Batch::commit()
{
    if (committed_) {
        return true;
    }
    committed_ = true;
    // An inner commit only lowers the depth. The outermost commit writes, and only when something
    // changed.
    if (--ini_.batchDepth_ > 0) {
        return true;
    }
    const bool ok = !ini_.batchDirty_ || ini_.save(ini_.batchLines_);
    ini_.batchLines_.clear();
    ini_.batchDirty_ = false;
    return ok;
}

void IniFile::readIniString(const std::string& section, const std::string& key, std::string& value) const
{
    const auto v = getValue(section, key);
    // An empty value is told apart from a missing one by the "<key>IsBlank" flag. If the flag is
    // True, the value becomes empty; otherwise the caller's default stays.
    if (v && !v->empty()) {
        value = *v;
        return;
    }
    bool blank = false;
    readIniBoolean(section, key + "IsBlank", blank);
    if (blank) {
        value.clear();
    }
}

bool IniFile::writeIniString(const std::string& section, const std::string& key, const std::string& value)
{
    // The value and its IsBlank flag are saved together in one write. Example: writing "" stores
    // "Name=" and "NameIsBlank=True".
    Batch batch(*this);
    setValue(section, key, value);
    writeIniBoolean(section, key + "IsBlank", value.empty());
    return batch.commit();
}

void IniFile::readIniBoolean(const std::string& section, const std::string& key, bool& value) const
{
    const auto v = getValue(section, key);
    if (v && !v->empty()) {
        // A value that starts with "TRUE", in any case, gives true, so even "Trueish" is true. Any
        // other value that is not empty gives false, including "1".
        value = v->size() >= 4 && equalsIgnoreCase(v->substr(0, 4), "TRUE");
    }
}

bool IniFile::writeIniBoolean(const std::string& section, const std::string& key, bool value)
{
    return setValue(section, key, value ? "True" : "False");
}

void IniFile::readIniInt16(const std::string& section, const std::string& key, std::int16_t& value) const
{
    const auto v = getValue(section, key);
    if (v && !v->empty()) {
        // A value without digits parses as 0 and therefore sets 0. A value out of range leaves the
        // current value.
        roundToInt(leadingNumber(*v), value);
    }
}

void IniFile::readIniInt32(const std::string& section, const std::string& key, std::int32_t& value) const
{
    const auto v = getValue(section, key);
    if (v && !v->empty()) {
        roundToInt(leadingNumber(*v), value);
    }
}

void IniFile::readIniDouble(const std::string& section, const std::string& key, double& value) const
{
    const auto v = getValue(section, key);
    if (v && !v->empty()) {
        const double d = leadingNumber(*v);
        // An overflow such as "1e999" gives infinity, so the current value is kept.
        if (std::isfinite(d)) {
            value = d;
        }
    }
}

bool IniFile::writeIniNumber(const std::string& section, const std::string& key, double value)
{
    return setValue(section, key, formatIniNumber(value));
}

void IniFile::readIniDate(const std::string& section, const std::string& key, double& value) const
{
    const auto v = getValue(section, key);
    if (v && !v->empty()) {
        // parseDate leaves value unchanged when the text is not a date it accepts.
        parseDate(*v, value);
    }
}

bool IniFile::writeIniDate(const std::string& section, const std::string& key, double value)
{
    return setValue(section, key, formatIniDate(value));
}

void IniFile::readColumnWidth(const std::string& key, double& width) const
{
    readIniDouble("General", key, width);
}

bool IniFile::writeColumnWidth(const std::string& key, double width)
{
    return writeIniNumber("General", key, width);
}

}  // namespace tavisto
