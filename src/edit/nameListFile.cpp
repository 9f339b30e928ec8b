#include "edit/nameListFile.h"

#include "base/ansiText.h"
#include "base/lib.h"
#include "edit/readableFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tavisto {
namespace {

enum class Encoding { unknown, utf8, utf16le, utf16be };

// Code points of a UTF-16 line as UTF-8; a lone surrogate becomes "?".
std::string utf8OfUtf16(const std::vector<std::uint16_t>& units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            out += '?';
            continue;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// A line cut at kNameLineBytes may end inside a UTF-8 character; that part
// is dropped so the cut does not make the line look like CP932.
void dropCutCharacter(std::string& line)
{
    std::size_t lead = line.size();
    while (lead > 0 && line.size() - lead < 4 && (static_cast<unsigned char>(line[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return;
    }
    const auto c = static_cast<unsigned char>(line[lead - 1]);
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (line.size() - (lead - 1) < need) {
        line.erase(lead - 1);
    }
}

// Splits a stream of code units (bytes, or UTF-16 units) into lines, keeping
// at most a line's first bytes; stops taking units once maxLines are whole.
template <typename Unit>
class LineSplitter {
public:
    explicit LineSplitter(std::size_t maxLines) : maxLines_(maxLines) {}

    bool full() const { return lines_.size() >= maxLines_; }

    void take(Unit u)
    {
        if (afterCr_ && u == '\n') {
            afterCr_ = false;
            return;
        }
        afterCr_ = u == '\r';
        if (u == '\r' || u == '\n') {
            lines_.push_back(std::move(line_));
            line_.clear();
            return;
        }
        if (line_.size() * sizeof(Unit) < kNameLineBytes) {
            line_.push_back(u);
        }
    }

    std::vector<std::vector<Unit>> finish()
    {
        if (!line_.empty() && !full()) {
            lines_.push_back(std::move(line_));
        }
        return std::move(lines_);
    }

private:
    std::size_t maxLines_;
    std::vector<std::vector<Unit>> lines_;
    std::vector<Unit> line_;
    bool afterCr_ = false;
};

// Turns the bytes of a file, read by read, into lines: the BOM (or its
// absence) decides between UTF-8 and the two UTF-16 orders.
class NameListLines {
public:
    explicit NameListLines(std::size_t maxLines) : bytes_(maxLines), units_(maxLines) {}

    bool full() const { return bytes_.full() || units_.full(); }

    // atEnd: the file has no more bytes (chunk is then empty).
    void take(std::string chunk, bool atEnd)
    {
        if (encoding_ == Encoding::unknown) {
            head_ += chunk;
            chunk.clear();
            if (head_.size() < 3 && !atEnd) {
                return;
            }
            chunk = afterBom();
        }
        if (encoding_ == Encoding::utf8) {
            for (std::size_t i = 0; i < chunk.size() && !bytes_.full(); ++i) {
                bytes_.take(chunk[i]);
            }
        } else {
            takeUtf16(chunk);
        }
    }

    std::vector<std::string> finish()
    {
        std::vector<std::string> lines;
        if (encoding_ == Encoding::utf16le || encoding_ == Encoding::utf16be) {
            for (const std::vector<std::uint16_t>& line : units_.finish()) {
                lines.push_back(utf8OfUtf16(line));
            }
            return lines;
        }
        bool utf8 = true;
        for (std::vector<char>& line : bytes_.finish()) {
            lines.emplace_back(line.begin(), line.end());
            if (line.size() >= kNameLineBytes) {
                dropCutCharacter(lines.back());
            }
            utf8 = utf8 && isValidUtf8(lines.back());
        }
        // Files made on older systems are in CP932; a BOM-less file is taken as
        // UTF-8 only when every line read is.
        if (!utf8 && !utf8Bom_) {
            for (std::string& line : lines) {
                line = fromAnsi(line);
            }
        }
        return lines;
    }

private:
    // Decides the encoding from the first bytes; gives the bytes after the BOM.
    std::string afterBom()
    {
        std::string rest;
        if (head_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            encoding_ = Encoding::utf8;
            utf8Bom_ = true;
            rest = head_.substr(3);
        } else if (head_.compare(0, 2, "\xFF\xFE") == 0) {
            encoding_ = Encoding::utf16le;
            rest = head_.substr(2);
        } else if (head_.compare(0, 2, "\xFE\xFF") == 0) {
            encoding_ = Encoding::utf16be;
            rest = head_.substr(2);
        } else {
            encoding_ = Encoding::utf8;
            rest = head_;
        }
        head_.clear();
        return rest;
    }

    void takeUtf16(const std::string& chunk)
    {
        for (std::size_t i = 0; i < chunk.size() && !units_.full(); ++i) {
            const auto b = static_cast<unsigned char>(chunk[i]);
            if (oddByte_ < 0) {
                oddByte_ = b;
                continue;
            }
            const auto unit = static_cast<std::uint16_t>(encoding_ == Encoding::utf16le ? oddByte_ | (b << 8)
                                                                                       : (oddByte_ << 8) | b);
            oddByte_ = -1;
            units_.take(unit);
        }
    }

    Encoding encoding_ = Encoding::unknown;
    bool utf8Bom_ = false;
    LineSplitter<char> bytes_;
    LineSplitter<std::uint16_t> units_;
    std::string head_;  // the first bytes, until the BOM is known
    int oddByte_ = -1;  // the first half of a UTF-16 unit split by a read
};

}  // namespace

bool readNameListFile(const std::string& path, std::size_t maxLines, MessagePort& port,
                      std::vector<std::string>& lines)
{
    lines.clear();
    std::uint64_t size = 0;
    const int fd = openReadableFile(path, port, size);
    if (fd < 0) {
        return false;
    }
    NameListLines reader(maxLines);
    char buffer[65536];
    while (!reader.full()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            port.myMsgBox("ファイルが読めません。" + path + " " + systemErrorText(err), vbOKOnly, "");
            return false;
        }
        reader.take(std::string(buffer, static_cast<std::size_t>(n)), n == 0);
        if (n == 0) {
            break;
        }
    }
    ::close(fd);
    lines = reader.finish();
    return true;
}

}  // namespace tavisto
