/*
 * Keeps a journal file beside the tape that holds replacement bytes for pages of the tape's
 * header. encodeHeaderJournal and decodeHeaderJournal convert a HeaderJournal to and from a
 * little-endian image checked by a signature, a version and a CRC-32. writeHeaderJournal stores
 * that image durably, applyHeaderJournal copies its pages into the tape, and removeHeaderJournal
 * deletes it. loadHeaderJournal accepts a journal only while the tape's size, and a CRC of the
 * header bytes outside the pages, still match what the journal recorded. overlayHeaderJournal lets
 * a read see the journaled bytes without writing them.
 */
#include "tape/headerJournal.h"

#include "base/lib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace tavisto {

namespace {

// The signature fills 16 bytes, the text padded with zero bytes, and all 16 are both written and
// compared.
constexpr char JOURNAL_SIGNATURE[16] = "TavistoJournal";
constexpr std::uint32_t JOURNAL_VERSION = 1;
// The fixed part is 16 signature + 4 version + 4 CRC + 8 tape size + 8 header length + 4 kept CRC
// + 4 page count = 48 bytes.
constexpr std::size_t JOURNAL_HEAD = 48;
// Each page record starts with an 8-byte offset and a 4-byte length, followed by its bytes.
constexpr std::size_t RECORD_HEAD = 12;
// Far above the largest header (version 15 with 32767 blocks and markers,
// about 5 MB) plus its records, so a junk file is never read whole.
constexpr std::uint64_t MAX_HEADER = 8u << 20;
constexpr std::uint64_t MAX_JOURNAL = 2 * MAX_HEADER;
// Only the first 65536 header bytes enter the kept CRC, so checking a journal never reads more of
// the tape than that.
constexpr std::size_t KEPT_WINDOW = 65536;

const std::array<std::uint32_t, 256>& crcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Writes the lowest byte first, e.g. put(out, 0x0102, 4) appends 02 01 00 00; get reads the same
// order back.
void put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

std::uint64_t get(const std::uint8_t* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// A read that ends early at the end of the file counts as failure.
bool readAllAt(int fd, void* data, std::size_t n, std::int64_t at)
{
    auto* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
        at += r;
    }
    return true;
}

bool syncData(int fd)
{
    // EINVAL: a file system that has nothing to sync (a pipe, some FUSE).
    return ::fdatasync(fd) == 0 || errno == EINVAL;
}

}  // namespace

std::string headerJournalPath(const std::string& tapePath)
{
    return tapePath + "-journal";
}

// Inverts before and after the loop, so passing an earlier result continues the same checksum:
// crc32(b, m, crc32(a, k, 0)) equals the CRC of a followed by b.
std::uint32_t crc32(const void* data, std::size_t n, std::uint32_t crc)
{
    const auto& table = crcTable();
    const auto* p = static_cast<const std::uint8_t*>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// For example, a 100-byte header with one page at 10 ... 30 is checked over bytes 0 ... 10 and
// then 30 ... 100.
std::uint32_t crcOutsidePages(const std::uint8_t* header, std::size_t headerLength, const std::vector<HeaderPage>& pages)
{
    // Pages come in file order and do not overlap (decode checks it).
    headerLength = std::min(headerLength, KEPT_WINDOW);
    std::uint32_t crc = 0;
    std::size_t at = 0;
    for (const HeaderPage& p : pages) {
        const std::size_t start = std::min<std::size_t>(p.offset, headerLength);
        if (start > at) {
            crc = crc32(header + at, start - at, crc);
        }
        // Taking the maximum means a page that ends before an earlier one never moves the scan
        // backwards.
        at = std::max(at, std::min<std::size_t>(p.offset + p.bytes.size(), headerLength));
    }
    if (headerLength > at) {
        crc = crc32(header + at, headerLength - at, crc);
    }
    return crc;
}

std::vector<std::uint8_t> encodeHeaderJournal(const HeaderJournal& j)
{
    std::vector<std::uint8_t> out(JOURNAL_SIGNATURE, JOURNAL_SIGNATURE + sizeof JOURNAL_SIGNATURE);
    put(out, JOURNAL_VERSION, 4);
    put(out, 0, 4);  // the CRC, filled in last
    put(out, j.tapeSize, 8);
    put(out, j.headerLength, 8);
    put(out, j.keptCrc, 4);
    put(out, j.pages.size(), 4);
    for (const HeaderPage& p : j.pages) {
        put(out, p.offset, 8);
        put(out, p.bytes.size(), 4);
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    }
    // The CRC covers every byte from offset 24 on and is stored at bytes 20 ... 23, so the
    // signature, version and CRC field lie outside it.
    const std::uint32_t crc = crc32(out.data() + 24, out.size() - 24);
    for (int i = 0; i < 4; ++i) {
        out[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return out;
}

// Returns false and leaves j untouched on short input; on a wrong signature, version or CRC; on a
// header over 8 MiB or longer than the tape; on a page that is empty, overlaps or precedes the one
// before it, or runs past the header or the data; or when bytes are left over.
bool decodeHeaderJournal(const std::uint8_t* data, std::size_t n, HeaderJournal& j)
{
    if (n < JOURNAL_HEAD || std::memcmp(data, JOURNAL_SIGNATURE, sizeof JOURNAL_SIGNATURE) != 0 ||
        get(data + 16, 4) != JOURNAL_VERSION || get(data + 20, 4) != crc32(data + 24, n - 24)) {
        return false;
    }
    HeaderJournal r;
    r.tapeSize = get(data + 24, 8);
    r.headerLength = get(data + 32, 8);
    r.keptCrc = static_cast<std::uint32_t>(get(data + 40, 4));
    const std::uint64_t count = get(data + 44, 4);
    if (r.headerLength > MAX_HEADER || r.headerLength > r.tapeSize) {
        return false;
    }
    std::size_t at = JOURNAL_HEAD;
    std::uint64_t end = 0;  // pages in file order, not overlapping, inside the header
    for (std::uint64_t i = 0; i < count; ++i) {
        if (n - at < RECORD_HEAD) {
            return false;
        }
        HeaderPage p;
        p.offset = get(data + at, 8);
        const std::uint64_t length = get(data + at + 8, 4);
        at += RECORD_HEAD;
        // The length is checked against the bytes left before any of them is copied, and the
        // offset bound comes first so that headerLength - offset cannot wrap.
        if (length == 0 || length > n - at || p.offset < end || p.offset > r.headerLength ||
            length > r.headerLength - p.offset) {
            return false;
        }
        p.bytes.assign(data + at, data + at + length);
        at += static_cast<std::size_t>(length);
        end = p.offset + length;
        r.pages.push_back(std::move(p));
    }
    if (at != n) {
        return false;
    }
    j = std::move(r);
    return true;
}

JournalState loadHeaderJournal(const std::string& tapePath, int tapeFd, HeaderJournal& j)
{
    const int fd = ::open(headerJournalPath(tapePath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing journal is normal; any other open failure makes the journal INVALID.
        return errno == ENOENT ? JournalState::NONE : JournalState::INVALID;
    }
    struct stat st{};
    std::vector<std::uint8_t> bytes;
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= MAX_JOURNAL;
    if (read) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        read = readAllAt(fd, bytes.data(), bytes.size(), 0);
    }
    ::close(fd);
    HeaderJournal found;
    if (!read || !decodeHeaderJournal(bytes.data(), bytes.size(), found)) {
        return JournalState::INVALID;
    }
    struct stat tape{};
    // A tape whose size changed since the journal was written makes it STALE, not INVALID.
    if (::fstat(tapeFd, &tape) != 0 || static_cast<std::uint64_t>(tape.st_size) != found.tapeSize) {
        return JournalState::STALE;
    }
    // At most 65536 bytes are read, matching the window the kept CRC covers.
    std::vector<std::uint8_t> header(std::min<std::size_t>(static_cast<std::size_t>(found.headerLength), KEPT_WINDOW));
    if (!readAllAt(tapeFd, header.data(), header.size(), 0) ||
        crcOutsidePages(header.data(), header.size(), found.pages) != found.keptCrc) {
        return JournalState::STALE;
    }
    j = std::move(found);
    return JournalState::VALID;
}

bool writeHeaderJournal(const std::string& journalPath, const HeaderJournal& j)
{
    const std::vector<std::uint8_t> bytes = encodeHeaderJournal(j);
    const int fd = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = writeAllAt(fd, bytes.data(), bytes.size(), 0) && syncData(fd);
    // errno is saved because close and unlink may change it, then restored so the caller sees the
    // write or sync error.
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(journalPath.c_str());
        errno = err;
        return false;
    }
    // The folder is synced so the new journal's name survives a crash along with its data.
    syncFolderOf(journalPath);
    return true;
}

// Copies the pages in order and stops at the first failed write; the sync at the end makes them
// durable.
bool applyHeaderJournal(int tapeFd, const HeaderJournal& j)
{
    for (const HeaderPage& p : j.pages) {
        if (!writeAllAt(tapeFd, p.bytes.data(), p.bytes.size(), static_cast<std::int64_t>(p.offset))) {
            return false;
        }
    }
    return syncData(tapeFd);
}

// For example, a 50-byte page at 100 read through a 120-byte buffer at 128 copies page bytes 28
// ... 50 into buffer bytes 0 ... 22.
void overlayHeaderJournal(const HeaderJournal& j, std::uint64_t at, std::uint8_t* buffer, std::size_t n)
{
    for (const HeaderPage& p : j.pages) {
        const std::uint64_t from = std::max(at, p.offset);
        const std::uint64_t to = std::min<std::uint64_t>(at + n, p.offset + p.bytes.size());
        if (from < to) {
            std::memcpy(buffer + (from - at), p.bytes.data() + (from - p.offset), static_cast<std::size_t>(to - from));
        }
    }
}

void removeHeaderJournal(const std::string& journalPath)
{
    // The folder is synced only when a file was actually removed.
    if (::unlink(journalPath.c_str()) == 0) {
        syncFolderOf(journalPath);
    }
}

bool writeAllAt(int fd, const void* data, std::size_t n, std::int64_t at)
{
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            if (w == 0) {
                // A write of zero bytes is turned into ENOSPC so the caller finds a reason in
                // errno.
                errno = ENOSPC;
            }
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    return true;
}

void syncFolderOf(const std::string& path)
{
    const std::string folder = folderOf(path);
    // Calling fsync on the folder makes a created or removed name durable; errors are ignored.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace tavisto
