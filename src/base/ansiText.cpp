/*
 * Converts text between UTF-8 and CP932 through iconv, one character at a time, so a character
 * that will not convert becomes "?" and the rest of the text still converts. toAnsi,
 * ansiByteLength and ansiBytePrefix all go through forEachAnsiCharacter, so the byte counts they
 * give always agree with each other. fromAnsi walks the CP932 bytes itself, using the lead-byte
 * ranges to split them into characters. decodeTextFile uses isValidUtf8 to decide whether a file's
 * bytes are UTF-8 or CP932.
 */
#include "base/ansiText.h"

#include <iconv.h>

#include <cerrno>

namespace tavisto {
namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is malformed
// (bad lead byte, bad continuation, overlong form, surrogate, beyond U+10FFFF).
std::size_t utf8SequenceLength(const std::string& s, std::size_t i)
{
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // ASCII bytes are a complete character of length 1 and need no further checks.
    const unsigned char c = byteAt(i);
    std::size_t n;
    unsigned cp;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string counts as malformed, so the continuation loop
    // below never reads past the end.
    if (i + n > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((byteAt(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds 6 bits to the code point.
        cp = (cp << 6) | (byteAt(i + k) & 0x3F);
    }
    // Shortest value each length may encode, indexed by the sequence length. For example, C0 80
    // decodes to 0, which is below 0x80, so it is rejected as overlong.
    static const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

class Converter {
public:
    // When iconv_open fails it returns (iconv_t)-1. ok() reports that case, and the destructor
    // then skips iconv_close.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts one unit (one character of the source); false when the target
    // cannot hold it or the source bytes are not a character.
    bool convert(const char* in, std::size_t inLength, std::string& out)
    {
        char buffer[16];
        char* inPtr = const_cast<char*>(in);
        std::size_t inLeft = inLength;
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // Resets the descriptor's shift state, so a unit that failed earlier leaves nothing behind
        // for this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // If input is left over, the unit was an incomplete character, so it is refused. The
        // output string is only appended to after a full success.
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        return true;
    }

private:
    iconv_t cd_;
};

// Walks utf8 a character at a time; calls emit(utf8Begin, utf8Length, ansiBytes)
// and stops when emit returns false.
template <typename Emit>
void forEachAnsiCharacter(const std::string& utf8, Emit emit)
{
    // One descriptor per thread, because an iconv descriptor carries conversion state between
    // calls.
    thread_local Converter converter("CP932", "UTF-8");
    std::string ansi;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = utf8SequenceLength(utf8, i);
        ansi.clear();
        // A malformed byte moves the walk forward by one byte only, so the next byte is tried as a
        // new character.
        if (n == 0) {
            n = 1;
            ansi = "?";
        } else if (n == 1) {
            ansi.assign(1, utf8[i]);
        } else if (!converter.ok() || !converter.convert(utf8.data() + i, n, ansi)) {
            ansi = "?";
        }
        // The callback gets the UTF-8 offset and length of each character, so a caller can cut the
        // source text at a character boundary.
        if (!emit(i, n, ansi)) {
            return;
        }
        i += n;
    }
}

bool isCp932LeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

std::string toAnsi(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    forEachAnsiCharacter(utf8, [&](std::size_t, std::size_t, const std::string& ansi) {
        out += ansi;
        return true;
    });
    return out;
}

std::string fromAnsi(const std::string& ansi)
{
    thread_local Converter converter("UTF-8", "CP932");
    std::string out;
    out.reserve(ansi.size() * 3 / 2);
    for (std::size_t i = 0; i < ansi.size();) {
        const auto c = static_cast<unsigned char>(ansi[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A lead byte in the last position is passed to the converter alone. iconv then refuses it
        // as incomplete, and it becomes "?". An invalid pair uses up both of its bytes.
        const std::size_t n = (isCp932LeadByte(c) && i + 1 < ansi.size()) ? 2 : 1;
        if (!converter.ok() || !converter.convert(ansi.data() + i, n, out)) {
            out += '?';
        }
        i += n;
    }
    return out;
}

std::size_t ansiByteLength(const std::string& utf8)
{
    std::size_t total = 0;
    forEachAnsiCharacter(utf8, [&](std::size_t, std::size_t, const std::string& ansi) {
        total += ansi.size();
        return true;
    });
    return total;
}

std::string ansiBytePrefix(const std::string& utf8, std::size_t maxBytes)
{
    std::size_t total = 0;
    std::size_t end = 0;
    forEachAnsiCharacter(utf8, [&](std::size_t begin, std::size_t length, const std::string& ansi) {
        // Stops at the first character that would go over the limit. Example: with maxBytes 3 and
        // "aあb", "a" takes 1 byte and "あ" takes 2, so "b" would make 4 and the result is "aあ".
        if (total + ansi.size() > maxBytes) {
            return false;
        }
        total += ansi.size();
        end = begin + length;
        return true;
    });
    // end stays 0 when even the first character does not fit, so the result is then empty.
    return utf8.substr(0, end);
}

bool isValidUtf8(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8SequenceLength(bytes, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string decodeTextFile(const std::string& bytes)
{
    static const std::string bom = "\xEF\xBB\xBF";
    if (bytes.compare(0, bom.size(), bom) == 0) {
        return bytes.substr(bom.size());
    }
    // ASCII-only bytes are valid UTF-8 and are kept as they are.
    return isValidUtf8(bytes) ? bytes : fromAnsi(bytes);
}

}  // namespace tavisto
