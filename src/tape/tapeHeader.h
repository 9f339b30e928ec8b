#pragma once
// The stored form of a tape header: versions 13, 14 and 15 read, 14 and 15
// written, little-endian, no padding. Pure transforms between bytes and
// TapeHeader; nothing here touches a file name or shows a message.

#include "tape/tapeRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

inline constexpr char TAPE_SIGNATURE_1[] = "Tavisto";
inline constexpr char TAPE_SIGNATURE_2[] = "Xalvotrine";
inline constexpr int TAPE_FIXED_LIMIT = 256;      // maxBlocks and maxMarkers of versions 13 and 14
inline constexpr int TAPE_FIXED_DATA_OFFSET = 40960;
inline constexpr char TAPE_DAMAGED[] = "テープファイルが壊れています。";
inline constexpr char TAPE_NOT_A_TAPE[] = "このファイルはテープファイルではありません。";

// Where header bytes come from: a file or, for the fuzz target, memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next n bytes, valid until the next call; the reader's own thread;
    // null when the source ends first or fails.
    virtual const unsigned char* take(std::size_t n) = 0;
};

class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size)
    {
    }
    const unsigned char* take(std::size_t n) override;

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// 108 K + 50 M + 1024 for version 15, else 40960.
std::int32_t computeDataOffset(bool extendedFormat, int maxBlocks, int maxMarkers);

// Bytes of the stored header of the version extendedFormat selects.
std::size_t tapeHeaderLength(bool extendedFormat, int maxBlocks, int maxMarkers);

// Reads a whole header into h. On failure h may be partly filled (the caller
// starts over with an empty tape) and message holds the text to show. A version 13 header leaves h.autoNameLabel alone.
// A header whose tables cannot be trusted is refused with TAPE_DAMAGED and
// what is wrong, so nothing later indexes outside a table or loops.
bool parseTapeHeader(ByteSource& in, TapeHeader& h, std::string& message);
// Whether bytes begin with a tape's two signatures; the first
// TAPE_SIGNATURES_BYTES of a file tell whether it is meant to be a tape.
inline constexpr std::size_t TAPE_SIGNATURES_BYTES = 32;
bool hasTapeSignatures(const void* bytes, std::size_t size);

// The header as version 15 (extendedFormat) or 14 stores it.
std::vector<std::uint8_t> buildTapeHeader(const TapeHeader& h);
// The same into out, whose memory is reused.
void buildTapeHeader(const TapeHeader& h, std::vector<std::uint8_t>& out);

// What makes the tables unusable: indexes, links, counts, block numbers and
// the layout of the blocks in the file. Empty when nothing is.
std::string findHeaderDamage(const TapeHeader& h);

}  // namespace tavisto
