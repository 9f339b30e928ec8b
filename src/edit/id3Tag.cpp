/*
 * Builds the ID3v2.3 tag for an exported MP3. The title is decoded from UTF-8 into code points and
 * stored as ASCII or as UTF-16 within 254 bytes. It then goes, with the track text, into TRCK and
 * TIT2 frames behind a 10-byte header whose size is written in 7-bit bytes.
 */
#include "edit/id3Tag.h"

#include <cstdint>
#include <vector>

namespace tavisto {
namespace {

constexpr std::size_t kMaxTitleBytes = 254;
constexpr std::size_t kPadding = 4096;

// Code points of UTF-8 text; a malformed byte stands for U+FFFD.
std::vector<char32_t> codePoints(const std::string& s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte sets how many continuation bytes follow: 110xxxxx one, 1110xxxx two,
        // 11110xxx three, and any other byte -1. For C3 A9, extra is 1 and cp becomes (0x03 << 6)
        // | 0x29 = 0xE9.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok || cp > 0x10FFFF) {
            out.push_back(0xFFFD);
            // Only the bad lead byte is skipped, so decoding resumes at the very next byte.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string titleBytes(const std::string& title, char& encoding)
{
    const std::vector<char32_t> cps = codePoints(title);
    bool ascii = true;
    for (char32_t c : cps) {
        ascii = ascii && c < 0x80;
    }
    std::string out;
    if (ascii) {
        encoding = 0;
        return title.substr(0, kMaxTitleBytes);
    }
    encoding = 1;
    // Little-endian UTF-16 after the byte order mark; the mark counts toward the 254 bytes,
    // leaving room for 126 units.
    out = "\xFF\xFE";
    for (char32_t c : cps) {
        std::string unit;
        auto put = [&unit](char32_t u) {
            unit.push_back(static_cast<char>(u & 0xFF));
            unit.push_back(static_cast<char>(u >> 8));
        };
        if (c >= 0x10000) {
            // U+1F3B5 gives 0xF3B5 after subtracting 0x10000, so the pair is 0xD83C, 0xDFB5.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        // A code point that would pass the limit is dropped whole, so both halves of a pair always
        // go together.
        if (out.size() + unit.size() > kMaxTitleBytes) {
            break;
        }
        out += unit;
    }
    return out;
}

void putBigEndian(std::string& tag, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        tag.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

}  // namespace

std::string mp3TitleFromPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Characters, not bytes: "曲.mp3" loses ".mp3", not a part of 曲.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    if (starts.size() <= 4) {
        return name;
    }
    return name.substr(0, starts[starts.size() - 4]);
}

std::string buildId3Tag(const std::string& track, const std::string& titleUtf8)
{
    const std::size_t l = track.size();
    char encoding = 0;
    const std::string title = titleBytes(titleUtf8, encoding);
    std::string tag = "ID3";
    tag.push_back(3);
    tag.push_back(0);
    tag.push_back(0);
    // 4096 + L + 11 in four 7-bit bytes: 0, 0, 0x20, L + 11.
    const std::size_t size = kPadding + l + 11;
    tag.push_back(static_cast<char>((size >> 21) & 0x7F));
    tag.push_back(static_cast<char>((size >> 14) & 0x7F));
    tag.push_back(static_cast<char>((size >> 7) & 0x7F));
    tag.push_back(static_cast<char>(size & 0x7F));
    tag += "TRCK";
    putBigEndian(tag, static_cast<std::uint32_t>(l + 1));
    tag.append(2, '\0');
    tag.push_back(0);
    tag += track;
    tag += "TIT2";
    putBigEndian(tag, static_cast<std::uint32_t>(title.size() + 1));
    tag.append(2, '\0');
    tag.push_back(encoding);
    tag += title;
    // With track "12", size is 4109 and TRCK's size is 3. TRCK (13 bytes) and TIT2 (at most 265)
    // end well inside 4109, so this only pads with zeros.
    tag.resize(10 + size, '\0');
    return tag;
}

}  // namespace tavisto
