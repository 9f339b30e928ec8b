#pragma once
// Roll-forward journal of a header write-back. The header pages about to be
// rewritten in place go first, whole and checksummed, into "NAME-journal"
// beside the tape; a power cut in the middle of the in-place write is then
// finished at the next open instead of leaving old and new pages mixed. The
// tape file itself keeps its format: a program that knows nothing of the
// journal reads and writes the same tapes.
//
// Journal file, little-endian:
//   0  16  "TavistoJournal", NUL-padded
//  16   4  journal version: 1
//  20   4  CRC-32 of every byte from offset 24 to the end
//  24   8  tapeSize: the tape's length when the journal was written
//  32   8  headerLength: the header bytes the pages belong to
//  40   4  keptCrc: CRC-32 of the header bytes outside the pages within
//          the first 64 KiB (fixed fields and the start of the block table)
//  44   4  page count n
//  48      n records: offset (8), length (4), the bytes
// A journal only counts for a tape of that length whose bytes outside the
// pages still give keptCrc: those bytes are never written by the in-place
// write, so a half-written header passes and another file never does. The
// check stops at 64 KiB: a header of thousands of blocks runs to megabytes,
// and hashing all of it at every write-back costs more than it tells.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

struct HeaderPage {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

struct HeaderJournal {
    std::uint64_t tapeSize = 0;
    std::uint64_t headerLength = 0;
    std::uint32_t keptCrc = 0;
    std::vector<HeaderPage> pages;
};

enum class JournalState {
    NONE,     // no journal beside the tape
    INVALID,  // incomplete or damaged: written only in part, the tape untouched
    STALE,    // sound, but for another state of the file: must not be applied
    VALID,    // belongs to this tape: apply it
};

std::string headerJournalPath(const std::string& tapePath);

// CRC-32 (IEEE 802.3, as zlib's crc32), continued from crc.
std::uint32_t crc32(const void* data, std::size_t n, std::uint32_t crc = 0);

// CRC-32 of header[0, min(headerLength, 64 KiB)) leaving out the bytes of the pages.
std::uint32_t crcOutsidePages(const std::uint8_t* header, std::size_t headerLength,
                              const std::vector<HeaderPage>& pages);

std::vector<std::uint8_t> encodeHeaderJournal(const HeaderJournal& j);
// False when the bytes are not a whole, undamaged journal.
bool decodeHeaderJournal(const std::uint8_t* data, std::size_t n, HeaderJournal& j);

// Reads the journal beside tapePath and checks it against the tape open as
// tapeFd. j is filled only for VALID.
JournalState loadHeaderJournal(const std::string& tapePath, int tapeFd, HeaderJournal& j);

// Creates the journal, makes it and its name durable. False with errno set.
bool writeHeaderJournal(const std::string& journalPath, const HeaderJournal& j);

// Writes the pages into the tape and makes them durable. False with errno set.
bool applyHeaderJournal(int tapeFd, const HeaderJournal& j);

// Copies into buffer, which holds the file bytes from offset at, what the pages put there.
void overlayHeaderJournal(const HeaderJournal& j, std::uint64_t at, std::uint8_t* buffer, std::size_t n);

// Removes the journal and makes the removal durable; a missing one is fine.
void removeHeaderJournal(const std::string& journalPath);

// pwrite of all n bytes at offset at, retried; false with errno set.
bool writeAllAt(int fd, const void* data, std::size_t n, std::int64_t at);

// Makes a created or removed name in path's folder durable.
void syncFolderOf(const std::string& path);

}  // namespace tavisto
