#include "tape/tapeHeader.h"

#include "base/ansiText.h"
#include "base/lib.h"

#include <cmath>
#include <cstring>

namespace tavisto {

namespace {

constexpr double MAX_FILE_BYTES = 9007199254740992.0;  // 2^53: every byte offset stays exact

class Reader {
public:
    explicit Reader(ByteSource& in) : in_(in) {}
    bool ok() const { return ok_; }

    void bytes(void* dst, std::size_t n)
    {
        if (ok_ && !in_.read(dst, n)) {
            ok_ = false;
        }
        if (!ok_) {
            std::memset(dst, 0, n);
        }
    }
    std::uint32_t u(int n)
    {
        unsigned char b[8];
        bytes(b, static_cast<std::size_t>(n));
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) {
            v = (v << 8) | b[i];
        }
        return static_cast<std::uint32_t>(v);
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u(2)); }
    std::int32_t i32() { return static_cast<std::int32_t>(u(4)); }
    double f64()
    {
        unsigned char b[8];
        bytes(b, 8);
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) {
            v = (v << 8) | b[i];
        }
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    std::string text(std::size_t n)
    {
        std::string s(n, '\0');
        bytes(&s[0], n);
        return cutAtNul(s);
    }

private:
    ByteSource& in_;
    bool ok_ = true;
};

class Writer {
public:
    std::vector<std::uint8_t> out;

    void u(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    void i16(std::int16_t v) { u(static_cast<std::uint16_t>(v), 2); }
    void i32(std::int32_t v) { u(static_cast<std::uint32_t>(v), 4); }
    void f64(double d)
    {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        u(v, 8);
    }
    void boolean(bool b) { i16(b ? -1 : 0); }
    void bytes(const void* p, std::size_t n)
    {
        const auto* c = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), c, c + n);
    }
    void zeros(std::size_t n) { out.insert(out.end(), n, 0); }
};

void readFormat(Reader& r, WaveFormat& f)
{
    f.wFormatTag = r.i16();
    f.nChannels = r.i16();
    f.nSamplesPerSec = r.i32();
    f.nAvgBytesPerSec = r.i32();
    f.nBlockAlign = r.i16();
    f.wBitsPerSample = r.i16();
    f.cbSize = r.i16();
    f.wSamplesPerBlock = r.i16();
}

void writeFormat(Writer& w, const WaveFormat& f)
{
    w.i16(f.wFormatTag);
    w.i16(f.nChannels);
    w.i32(f.nSamplesPerSec);
    w.i32(f.nAvgBytesPerSec);
    w.i16(f.nBlockAlign);
    w.i16(f.wBitsPerSample);
    w.i16(f.cbSize);
    w.i16(f.wSamplesPerBlock);
}

void readBlock(Reader& r, TapeBlock& b)
{
    b.fileOffset = r.f64();
    b.size = r.f64();
    b.used = r.f64();
    b.startDate = r.f64();
}

void writeBlock(Writer& w, const TapeBlock& b)
{
    w.f64(b.fileOffset);
    w.f64(b.size);
    w.f64(b.used);
    w.f64(b.startDate);
}

void readLinks(Reader& r, BlockList& l, int n)
{
    l.links.resize(static_cast<std::size_t>(n));
    for (ListLink& k : l.links) {
        k.prev = r.i16();
        k.next = r.i16();
        k.inList = r.i16() != 0;
    }
}

void writeLink(Writer& w, const ListLink& k)
{
    w.i16(k.prev);
    w.i16(k.next);
    w.boolean(k.inList);
}

void readMarker(Reader& r, Marker& m)
{
    m.kind = r.i16();
    m.pos = r.f64();
    r.bytes(m.comment.data(), m.comment.size());
    m.inPlayList = r.i16() != 0;
    m.playListStart = r.f64();
    m.prevSong = r.i16();
    m.nextSong = r.i16();
    m.songNo = r.i16();
    m.ownerSong = r.i16();
}

void writeMarker(Writer& w, const Marker& m)
{
    w.i16(m.kind);
    w.f64(m.pos);
    w.bytes(m.comment.data(), m.comment.size());
    w.boolean(m.inPlayList);
    w.f64(m.playListStart);
    w.i16(m.prevSong);
    w.i16(m.nextSong);
    w.i16(m.songNo);
    w.i16(m.ownerSong);
}

std::string damaged(const std::string& what)
{
    return std::string(TAPE_DAMAGED) + "\r\n(" + what + ")";
}

bool limitInRange(int v)
{
    return v >= 10 && v <= 32767;
}

}  // namespace

bool MemoryByteSource::read(void* dst, std::size_t n)
{
    if (n > size_ - at_) {
        return false;
    }
    std::memcpy(dst, data_ + at_, n);
    at_ += n;
    return true;
}

std::string Marker::commentText() const
{
    return fromAnsi(cutAtNul(std::string(comment.data(), comment.size())));
}

void Marker::setCommentText(const std::string& utf8)
{
    const std::string ansi = toAnsi(ansiBytePrefix(utf8, comment.size()));
    comment.fill('\0');
    std::memcpy(comment.data(), ansi.data(), std::min(ansi.size(), comment.size()));
}

std::int32_t computeDataOffset(bool extendedFormat, int maxBlocks, int maxMarkers)
{
    return extendedFormat ? 108 * maxMarkers + 50 * maxBlocks + 1024 : TAPE_FIXED_DATA_OFFSET;
}

std::size_t tapeHeaderLength(bool extendedFormat, int maxBlocks, int maxMarkers)
{
    if (!extendedFormat) {
        return 40752;
    }
    return static_cast<std::size_t>(338 + 50 * maxBlocks + 108 * maxMarkers);
}

bool parseTapeHeader(ByteSource& in, TapeHeader& h, std::string& message)
{
    Reader r(in);
    const std::string truncated = damaged("ヘッダが途中で切れています");
    const std::string notTape = "このファイルはテープファイルではありません。";
    if (r.text(16) != TAPE_SIGNATURE_1 || !r.ok()) {
        message = notTape;
        return false;
    }
    if (r.text(16) != TAPE_SIGNATURE_2 || !r.ok()) {
        message = notTape;
        return false;
    }
    const std::int16_t version = r.i16();
    if (!r.ok()) {
        message = truncated;
        return false;
    }
    if (version >= 16) {
        message = "テープファイルのバージョンが新しいためこのソフトでは読めません。 最新バージョンのソフトを入手してください。";
        return false;
    }
    if (version <= 12) {
        message = "テープファイルのバージョンが古いためこのソフトでは読めません。";
        return false;
    }
    h.version = version;
    if (version >= 14) {
        h.autoNameLabel = fromAnsi(r.text(64));
    }
    readFormat(r, h.format);
    h.playPosition = r.f64();

    if (version == 15) {
        h.extendedFormat = true;
        h.maxBlocks = r.i16();
        if (!r.ok()) {
            message = truncated;
            return false;
        }
        if (!limitInRange(h.maxBlocks)) {
            message = damaged("最大ブロック数 " + std::to_string(h.maxBlocks) + " が範囲外です");
            return false;
        }
        const int n = h.maxBlocks + 1;
        h.blocks.assign(static_cast<std::size_t>(n), TapeBlock{});
        for (TapeBlock& b : h.blocks) {
            readBlock(r, b);
        }
        for (BlockList* l : {&h.posList, &h.timeList, &h.freeList}) {
            l->first = r.i16();
            l->last = r.i16();
            l->count = r.i16();
            const std::int16_t dims = r.i16();
            const std::int32_t elements = r.i32();
            const std::int32_t lowerBound = r.i32();
            if (!r.ok()) {
                message = truncated;
                return false;
            }
            if (dims != 1 || elements != n || lowerBound != 0) {
                message = damaged("ブロックリストの配列情報が最大ブロック数と合いません");
                return false;
            }
            readLinks(r, *l, n);
        }
        h.maxMarkers = r.i16();
        if (!r.ok()) {
            message = truncated;
            return false;
        }
        if (!limitInRange(h.maxMarkers)) {
            message = damaged("最大曲数 " + std::to_string(h.maxMarkers) + " が範囲外です");
            return false;
        }
    } else {
        h.extendedFormat = false;
        h.maxBlocks = TAPE_FIXED_LIMIT;
        h.maxMarkers = TAPE_FIXED_LIMIT;
        h.blocks.assign(TAPE_FIXED_LIMIT + 1, TapeBlock{});
        for (TapeBlock& b : h.blocks) {
            readBlock(r, b);
        }
        for (BlockList* l : {&h.posList, &h.timeList, &h.freeList}) {
            l->first = r.i16();
            l->last = r.i16();
            l->count = r.i16();
            readLinks(r, *l, TAPE_FIXED_LIMIT + 1);
        }
    }
    h.numMarkers = r.i16();
    h.markers.assign(static_cast<std::size_t>(h.maxMarkers) + 1, Marker{});
    for (Marker& m : h.markers) {
        readMarker(r, m);
    }
    if (!r.ok()) {
        message = truncated;
        return false;
    }
    h.dataOffset = computeDataOffset(h.extendedFormat, h.maxBlocks, h.maxMarkers);
    const std::string damage = findHeaderDamage(h);
    if (!damage.empty()) {
        message = damaged(damage);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> buildTapeHeader(const TapeHeader& h)
{
    Writer w;
    w.out.reserve(tapeHeaderLength(h.extendedFormat, h.maxBlocks, h.maxMarkers));
    w.bytes(padWithNul(TAPE_SIGNATURE_1, 16).data(), 16);
    w.bytes(padWithNul(TAPE_SIGNATURE_2, 16).data(), 16);
    w.i16(h.extendedFormat ? 15 : 14);
    w.bytes(padWithNul(toAnsi(ansiBytePrefix(h.autoNameLabel, 64)), 64).data(), 64);
    writeFormat(w, h.format);
    w.f64(h.playPosition);

    const BlockList* lists[] = {&h.posList, &h.timeList, &h.freeList};
    if (h.extendedFormat) {
        const int n = h.maxBlocks + 1;
        w.i16(h.maxBlocks);
        for (int b = 0; b < n; ++b) {
            writeBlock(w, b < static_cast<int>(h.blocks.size()) ? h.blocks[b] : TapeBlock{});
        }
        for (const BlockList* l : lists) {
            w.i16(l->first);
            w.i16(l->last);
            w.i16(l->count);
            w.i16(1);
            w.i32(n);
            w.i32(0);
            for (int b = 0; b < n; ++b) {
                writeLink(w, b < static_cast<int>(l->links.size()) ? l->links[b] : ListLink{});
            }
        }
        w.i16(h.maxMarkers);
        w.i16(h.numMarkers);
        for (int m = 0; m <= h.maxMarkers; ++m) {
            writeMarker(w, m < static_cast<int>(h.markers.size()) ? h.markers[m] : Marker{});
        }
        return w.out;
    }

    // Version 14: entries 0 ... 255 as they stand, entry 256 all zero bytes.
    const int fixed = TAPE_FIXED_LIMIT;
    for (int b = 0; b < fixed; ++b) {
        writeBlock(w, b < static_cast<int>(h.blocks.size()) ? h.blocks[b] : TapeBlock{});
    }
    w.zeros(32);
    for (const BlockList* l : lists) {
        w.i16(l->first);
        w.i16(l->last);
        w.i16(l->count);
        for (int b = 0; b < fixed; ++b) {
            writeLink(w, b < static_cast<int>(l->links.size()) ? l->links[b] : ListLink{});
        }
        w.zeros(6);
    }
    w.i16(h.numMarkers);
    for (int m = 0; m < fixed; ++m) {
        writeMarker(w, m < static_cast<int>(h.markers.size()) ? h.markers[m] : Marker{});
    }
    w.zeros(108);
    return w.out;
}

std::string findHeaderDamage(const TapeHeader& h)
{
    const int n = h.maxBlocks + 1;
    if (static_cast<int>(h.blocks.size()) != n) {
        return "ブロック表の大きさが合いません";
    }
    if (h.numMarkers < 0 || h.numMarkers > h.maxMarkers) {
        return "曲数 " + std::to_string(h.numMarkers) + " が最大曲数 " + std::to_string(h.maxMarkers) + " を超えています";
    }
    const char* names[] = {"posList", "timeList", "freeList"};
    const BlockList* lists[] = {&h.posList, &h.timeList, &h.freeList};
    for (int i = 0; i < 3; ++i) {
        if (static_cast<int>(lists[i]->links.size()) != n) {
            return std::string(names[i]) + "の大きさが合いません";
        }
        const std::string what = lists[i]->checkLinks();
        if (!what.empty()) {
            return std::string(names[i]) + "：" + what;
        }
    }
    if (h.posList.count == 0) {
        return "posListが空です";
    }
    for (int b = 0; b < n; ++b) {
        if (h.timeList.contains(b) && !h.posList.contains(b)) {
            return "timeListのブロック " + std::to_string(b) + " がposListにありません";
        }
        if (h.freeList.contains(b) && !h.posList.contains(b)) {
            return "freeListのブロック " + std::to_string(b) + " がposListにありません";
        }
    }
    // Blocks tile the data region in file order; anything else would let an
    // append write over audio of another block.
    double expected = h.dataOffset;
    for (int b = h.posList.first; b >= 0; b = h.posList.nextOf(b)) {
        const TapeBlock& k = h.blocks[b];
        const bool finite = std::isfinite(k.fileOffset) && std::isfinite(k.size) && std::isfinite(k.used) &&
                            std::isfinite(k.startDate);
        if (!finite || k.size < 0 || k.used < 0 || k.used > k.size || k.fileOffset + k.size > MAX_FILE_BYTES ||
            k.size != std::floor(k.size) || k.used != std::floor(k.used)) {
            return "ブロック " + std::to_string(b) + " の大きさが不正です";
        }
        if (k.fileOffset != expected) {
            return "ブロック " + std::to_string(b) + " の位置が前のブロックの終わりと合いません";
        }
        expected = k.fileOffset + k.size;
    }
    return {};
}

}  // namespace tavisto
