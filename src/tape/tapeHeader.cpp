/*
 * Reads and writes the on-disk tape header: two signatures, a version, an optional label, the wave
 * format, the play position, the block table, three linked block lists and the marker table.
 * parseTapeHeader takes the fields in order through a Reader. When the source runs short, the
 * Reader returns zeros and sets a failed flag, so ok() is checked only where a value decides what
 * comes next and once at the end. After parsing, dataOffset is derived, and findHeaderDamage and
 * findWaveFormatDamage must both pass before the header is accepted. buildTapeHeader writes the
 * same layout through a Writer into a buffer of exactly tapeHeaderLength bytes.
 */
#include "tape/tapeHeader.h"

#include "base/ansiText.h"
#include "base/lib.h"

#include <cmath>
#include <cstring>

namespace tavisto {

namespace {

constexpr double MAX_FILE_BYTES = 9007199254740992.0;  // 2^53: every byte offset stays exact

// Stored integers are little-endian; on such hosts a field is one load or store.
constexpr bool hostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

std::int16_t le16(const unsigned char* p)
{
    // Builds a signed 16-bit value from two bytes; 0xFF 0xFF gives -1, which is how true boolean
    // fields are written.
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

std::uint64_t le64(const unsigned char* p)
{
    std::uint64_t v = 0;
    if constexpr (hostIsLittleEndian) {
        std::memcpy(&v, p, 8);
    } else {
        for (int i = 7; i >= 0; --i) {
            v = (v << 8) | p[i];
        }
    }
    return v;
}

double leDouble(const unsigned char* p)
{
    const std::uint64_t v = le64(p);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// Reads fields in sequence from a ByteSource. After the first short take, ok() stays false and
// every later read gets zeros, even one that would fit, so parsing can run on to a single check.
class Reader {
public:
    explicit Reader(ByteSource& in) : in_(in) {}
    bool ok() const { return ok_; }

    // n bytes of a table, taken in one piece; zeros once the source has ended.
    const unsigned char* table(std::size_t n)
    {
        const unsigned char* p = ok_ ? in_.take(n) : nullptr;
        if (p) {
            return p;
        }
        return ended(n);
    }
    std::int16_t i16() { return le16(table(2)); }
    std::int32_t i32()
    {
        const unsigned char* p = table(4);
        // Built in unsigned arithmetic, so shifting the top byte into bit 31 can't overflow a
        // signed int.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    }
    double f64() { return leDouble(table(8)); }
    std::string text(std::size_t n)
    {
        const unsigned char* p = table(n);
        // A fixed-width text field ends at its first NUL.
        return cutAtNul(std::string(reinterpret_cast<const char*>(p), n));
    }

private:
    // The zeros it returns stay valid only until the next failed read, which reassigns the buffer.
    __attribute__((noinline)) const unsigned char* ended(std::size_t n)
    {
        ok_ = false;
        zeros_.assign(n, 0);
        return zeros_.data();
    }

    ByteSource& in_;
    bool ok_ = true;
    std::vector<unsigned char> zeros_;
};

// Fills a buffer of the header's exact length; every field lands at its offset.
class Writer {
public:
    // The buffer is zero-filled up front, so zeros() only has to advance the position.
    Writer(std::vector<std::uint8_t>& buffer, std::size_t size) : out(buffer)
    {
        out.assign(size, 0);
    }
    std::vector<std::uint8_t>& out;

    template <int N>
    void u(std::uint64_t v)
    {
        // Writes at the current position inside the preassigned size, so all the writes for one
        // header must add up to tapeHeaderLength.
        std::uint8_t* p = out.data() + at_;
        if constexpr (hostIsLittleEndian) {
            std::memcpy(p, &v, N);
        } else {
            for (int i = 0; i < N; ++i) {
                p[i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
        }
        at_ += N;
    }
    void i16(std::int16_t v) { u<2>(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u<4>(static_cast<std::uint32_t>(v)); }
    void f64(double d)
    {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        u<8>(v);
    }
    // True is stored as a 16-bit -1 and false as 0, and the readers take any nonzero value as
    // true.
    void boolean(bool b) { i16(b ? -1 : 0); }
    void bytes(const void* p, std::size_t n)
    {
        std::memcpy(out.data() + at_, p, n);
        at_ += n;
    }
    void zeros(std::size_t n) { at_ += n; }
    std::size_t at() const { return at_; }

private:
    std::size_t at_ = 0;
};

// Reads the fields in the same order writeFormat writes them, 20 bytes in all.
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

void readBlocks(Reader& r, std::vector<TapeBlock>& blocks, int n)
{
    blocks.clear();
    blocks.reserve(static_cast<std::size_t>(n));
    // Each 32-byte entry holds fileOffset, size, used and startDate as little-endian doubles, in
    // writeBlock's order. The whole table is taken in one piece.
    const unsigned char* p = r.table(32 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i, p += 32) {
        blocks.push_back({leDouble(p), leDouble(p + 8), leDouble(p + 16), leDouble(p + 24)});
    }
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
    // Each entry is six bytes: prev, next and an inList flag.
    const unsigned char* p = r.table(6 * static_cast<std::size_t>(n));
    for (ListLink& k : l.links) {
        k.prev = le16(p);
        k.next = le16(p + 2);
        k.inList = le16(p + 4) != 0;
        p += 6;
    }
}

void writeLink(Writer& w, const ListLink& k)
{
    w.i16(k.prev);
    w.i16(k.next);
    w.boolean(k.inList);
}

void readMarkers(Reader& r, std::vector<Marker>& markers, int n)
{
    markers.clear();
    markers.reserve(static_cast<std::size_t>(n));
    // Each record is 108 bytes: kind at 0, pos at 2, the comment from 10, inPlayList at 90,
    // playListStart at 92, then prevSong, nextSong, songNo and ownerSong at 100, 102, 104 and 106.
    const unsigned char* p = r.table(108 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Marker& m = markers.emplace_back();
        m.kind = le16(p);
        m.pos = leDouble(p + 2);
        std::memcpy(m.comment.data(), p + 10, m.comment.size());
        m.inPlayList = le16(p + 90) != 0;
        m.playListStart = leDouble(p + 92);
        m.prevSong = le16(p + 100);
        m.nextSong = le16(p + 102);
        m.songNo = le16(p + 104);
        m.ownerSong = le16(p + 106);
        p += 108;
    }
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
    // The message is TAPE_DAMAGED, then a CRLF, then the detail in parentheses.
    return std::string(TAPE_DAMAGED) + "\r\n(" + what + ")";
}

std::string truncatedHeader()
{
    return damaged("ヘッダが途中で切れています");
}

bool limitInRange(int v)
{
    // 32767 is the int16 maximum, so in practice a stored limit only has to be at least 10.
    return v >= 10 && v <= 32767;
}

// A block or song limit of an extended tape; what names it in the message.
bool readLimit(Reader& r, std::int16_t& limit, const char* what, std::string& message)
{
    limit = r.i16();
    if (!r.ok()) {
        message = truncatedHeader();
        return false;
    }
    if (!limitInRange(limit)) {
        message = damaged(std::string(what) + " " + std::to_string(limit) + " が範囲外です");
        return false;
    }
    return true;
}

// The signatures and a version this program reads (13 ... 15).
bool readTapeVersion(Reader& r, std::int16_t& version, std::string& message)
{
    const std::string notTape = TAPE_NOT_A_TAPE;
    // Both tests must pass; after a short source the text read is zeros and ok() is false.
    if (r.text(16) != TAPE_SIGNATURE_1 || !r.ok()) {
        message = notTape;
        return false;
    }
    if (r.text(16) != TAPE_SIGNATURE_2 || !r.ok()) {
        message = notTape;
        return false;
    }
    version = r.i16();
    if (!r.ok()) {
        message = truncatedHeader();
        return false;
    }
    // Versions 13 to 15 are accepted, and newer and older versions each get their own message.
    if (version >= 16) {
        message = "テープファイルのバージョンが新しいためこのソフトでは読めません。 最新バージョンのソフトを入手してください。";
        return false;
    }
    if (version <= 12) {
        message = "テープファイルのバージョンが古いためこのソフトでは読めません。";
        return false;
    }
    return true;
}

// Version 15: the block and song limits the tape was made with, and tables
// of that size, each list with the array bounds it was saved with.
bool readExtendedTables(Reader& r, TapeHeader& h, std::string& message)
{
    h.extendedFormat = true;
    if (!readLimit(r, h.maxBlocks, "最大ブロック数", message)) {
        return false;
    }
    const int n = h.maxBlocks + 1;
    readBlocks(r, h.blocks, n);
    for (BlockList* l : {&h.posList, &h.timeList, &h.freeList}) {
        l->first = r.i16();
        l->last = r.i16();
        l->count = r.i16();
        const std::int16_t dims = r.i16();
        const std::int32_t elements = r.i32();
        const std::int32_t lowerBound = r.i32();
        if (!r.ok()) {
            message = truncatedHeader();
            return false;
        }
        // Each list stores its array's dimensions, element count and lower bound, which must be 1,
        // n and 0, as buildTapeHeader writes them.
        if (dims != 1 || elements != n || lowerBound != 0) {
            message = damaged("ブロックリストの配列情報が最大ブロック数と合いません");
            return false;
        }
        readLinks(r, *l, n);
    }
    // In the file, maxMarkers follows the lists and comes before numMarkers.
    return readLimit(r, h.maxMarkers, "最大曲数", message);
}

// Older versions: tables of the fixed size.
void readFixedTables(Reader& r, TapeHeader& h)
{
    h.extendedFormat = false;
    h.maxBlocks = TAPE_FIXED_LIMIT;
    h.maxMarkers = TAPE_FIXED_LIMIT;
    // Fixed tables hold TAPE_FIXED_LIMIT + 1 entries, the same maxBlocks + 1 shape the extended
    // tables have.
    readBlocks(r, h.blocks, TAPE_FIXED_LIMIT + 1);
    for (BlockList* l : {&h.posList, &h.timeList, &h.freeList}) {
        l->first = r.i16();
        l->last = r.i16();
        l->count = r.i16();
        readLinks(r, *l, TAPE_FIXED_LIMIT + 1);
    }
}

}  // namespace

const unsigned char* MemoryByteSource::take(std::size_t n)
{
    // Written as n > size_ - at_ so that a large n can't overflow at_ + n; at_ never passes size_,
    // because it only grows by accepted sizes.
    if (n > size_ - at_) {
        return nullptr;
    }
    const unsigned char* p = data_ + at_;
    at_ += n;
    return p;
}

std::string Marker::commentText() const
{
    // Tapes written elsewhere may hold control bytes; they are never handed on.
    return replaceControlCharacters(fromAnsi(cutAtNul(std::string(comment.data(), comment.size()))));
}

void Marker::setCommentText(const std::string& utf8)
{
    const std::string ansi = toAnsi(ansiBytePrefix(replaceControlCharacters(utf8), comment.size()));
    // Zero-filled first so a shorter comment leaves no old bytes behind. A comment that fills
    // every byte has no NUL, and the cut in commentText handles that.
    comment.fill('\0');
    std::memcpy(comment.data(), ansi.data(), std::min(ansi.size(), comment.size()));
}

std::int32_t computeDataOffset(bool extendedFormat, int maxBlocks, int maxMarkers)
{
    // For an extended tape with maxBlocks 10 and maxMarkers 10: 1080 + 500 + 1024 = 2604, so audio
    // starts 686 bytes after the 1918-byte header.
    return extendedFormat ? 108 * maxMarkers + 50 * maxBlocks + 1024 : TAPE_FIXED_DATA_OFFSET;
}

std::size_t tapeHeaderLength(bool extendedFormat, int maxBlocks, int maxMarkers)
{
    if (!extendedFormat) {
        // The version 14 layout, 126 bytes of leading fields plus 257 block, link and marker
        // entries, adds up to 40752.
        return 40752;
    }
    // Each block costs 50 bytes: 32 in the table and 6 in each of the three lists. Each marker
    // costs 108. The 338 covers the leading fields, the limits and counts, each list's bounds, and
    // the one extra entry every table holds.
    return static_cast<std::size_t>(338 + 50 * maxBlocks + 108 * maxMarkers);
}

bool hasTapeSignatures(const void* bytes, std::size_t size)
{
    MemoryByteSource in(bytes, size);
    Reader r(in);
    // Looks only at the first 32 bytes; a shorter buffer fails the ok() test.
    return r.text(16) == TAPE_SIGNATURE_1 && r.ok() && r.text(16) == TAPE_SIGNATURE_2 && r.ok();
}

bool parseTapeHeader(ByteSource& in, TapeHeader& h, std::string& message)
{
    Reader r(in);
    std::int16_t version = 0;
    if (!readTapeVersion(r, version, message)) {
        return false;
    }
    h.version = version;
    // Only version 14 and later store the 64-byte label.
    if (version >= 14) {
        h.autoNameLabel = fromAnsi(r.text(64));
    }
    readFormat(r, h.format);
    h.playPosition = r.f64();
    if (version == 15) {
        if (!readExtendedTables(r, h, message)) {
            return false;
        }
    } else {
        readFixedTables(r, h);
    }
    h.numMarkers = r.i16();
    // The marker table always has maxMarkers + 1 entries, whatever numMarkers says.
    readMarkers(r, h.markers, h.maxMarkers + 1);
    // This one check covers every read since the tables, because a short source only sets the
    // flag.
    if (!r.ok()) {
        message = truncatedHeader();
        return false;
    }
    h.dataOffset = computeDataOffset(h.extendedFormat, h.maxBlocks, h.maxMarkers);
    std::string damage = findHeaderDamage(h);
    if (damage.empty()) {
        // Every later use of the tape (play, record, export) divides by and
        // sizes buffers from these fields.
        damage = findWaveFormatDamage(h.format);
    }
    if (!damage.empty()) {
        message = damaged(damage);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> buildTapeHeader(const TapeHeader& h)
{
    std::vector<std::uint8_t> out;
    buildTapeHeader(h, out);
    return out;
}

void buildTapeHeader(const TapeHeader& h, std::vector<std::uint8_t>& out)
{
    // The Writer sizes and zero-fills out first, and every write below must fit within that
    // length.
    Writer w(out, tapeHeaderLength(h.extendedFormat, h.maxBlocks, h.maxMarkers));
    w.bytes(padWithNul(TAPE_SIGNATURE_1, 16).data(), 16);
    w.bytes(padWithNul(TAPE_SIGNATURE_2, 16).data(), 16);
    // A version 13 tape is written back as version 14, label field included.
    w.i16(h.extendedFormat ? 15 : 14);
    w.bytes(padWithNul(toAnsi(ansiBytePrefix(h.autoNameLabel, 64)), 64).data(), 64);
    writeFormat(w, h.format);
    w.f64(h.playPosition);

    const BlockList* lists[] = {&h.posList, &h.timeList, &h.freeList};
    if (h.extendedFormat) {
        const int n = h.maxBlocks + 1;
        w.i16(h.maxBlocks);
        for (int b = 0; b < n; ++b) {
            // Missing entries are written as default values, so the table still has n entries.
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
        return;
    }

    // Version 14: entries 0 ... 255 as they stand, entry 256 all zero bytes.
    const int fixed = TAPE_FIXED_LIMIT;
    // Only entries below TAPE_FIXED_LIMIT are copied, and anything past them in the vectors is not
    // written.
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
}

std::string findHeaderDamage(const TapeHeader& h)
{
    // Returns the first problem it finds, in this order, so each later check can index tables
    // whose size is already confirmed.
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
    // Every timeList or freeList member must also be on posList.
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
        // Size and used must be whole, finite and nonnegative, with used within size and the
        // block's end within 2^53, so byte offsets stay exact.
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
