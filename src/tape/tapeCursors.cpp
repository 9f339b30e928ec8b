// Tape-order reading through cursors, and the tape's use of its cache.
#include "tape/tape.h"

#include <cstdio>

namespace tavisto {

std::int32_t Tape::getBytesPerSector()
{
    return tavisto::getBytesPerSector(tapeFname, port_);
}

bool Tape::allocCash()
{
    const std::int32_t s = getBytesPerSector();
    // The cache is only allocated for a positive sector size; otherwise false is returned.
    return s > 0 && cache.allocCash(s);
}

double Tape::getDiskFreeBytes()
{
    return tavisto::getDiskFreeBytes(tapeFname, port_);
}

double Tape::audioEndInFile() const
{
    const int last = posList.last;
    // Gives the end of the used bytes of the last block in file order, not counting the spare
    // bytes after it, or 0 when posList is empty.
    return last >= 0 ? blocks[last].fileOffset + blocks[last].used : 0;
}

bool Tape::readFromFileWithOwnCash(double pos, void* buffer, std::int32_t n)
{
    return cache.readFromFileWithOwnCash(pos, buffer, n);
}

bool Tape::writeToFileWithOwnCash(double pos, const void* buffer, std::int32_t n)
{
    return cache.writeToFileWithOwnCash(pos, buffer, n);
}

bool Tape::readCached(double pos, void* buffer, std::int32_t n)
{
    // A count of zero or less reads nothing and succeeds, so readFromFile can pass over a block
    // that has no bytes left.
    return n <= 0 || readFromFileWithOwnCash(pos, buffer, n);
}

std::int32_t Tape::readFromFile(TapeLocation& cursor, void* buffer, std::int32_t n)
{
    // Reads n bytes in tape order, moving to the next timeList block whenever the current block's
    // used bytes run out; offset and pos advance with the cursor. Returns n, a shorter count when
    // timeList ends, or -1 on a failed read.
    if (cursor.block < 0 || n <= 0) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::int32_t done = 0;
    std::int32_t rest = n;
    for (;;) {
        double d = blocks[cursor.block].used - cursor.offset;
        // A cursor past its block's used bytes is reported in a message box, then treated as
        // having nothing left to read in that block.
        if (d < 0) {
            char text[64];
            std::snprintf(text, sizeof text, "%.15g", d);
            port_.myMsgBox(std::string("バグ:readFromFile:readBytes ") + text, vbOKOnly, "");
            d = 0;
        }
        // The rest fits in this block, and equality also ends here with offset at used. For
        // example, with used 100, offset 90 and n 30, 10 bytes are read here and 20 from the next
        // block, if it holds at least 20.
        if (d >= rest) {
            break;
        }
        const auto k = static_cast<std::int32_t>(d);
        if (!readCached(blocks[cursor.block].fileOffset + cursor.offset, out + done, k)) {
            return -1;
        }
        rest -= k;
        done += k;
        cursor.pos += k;
        // At the last block the cursor stays parked at its end, so the next read returns 0.
        if (cursor.block == timeList.last) {
            cursor.offset = blocks[cursor.block].used;
            return done;
        }
        cursor.block = timeList.nextOf(cursor.block);
        cursor.offset = 0;
    }
    if (!readCached(blocks[cursor.block].fileOffset + cursor.offset, out + done, rest)) {
        return -1;
    }
    cursor.offset += rest;
    cursor.pos += rest;
    return n;
}

bool Tape::moveCursorForward(TapeLocation& cursor, double n)
{
    if (cursor.block < 0) {
        return false;
    }
    // The test is strictly greater, so moving exactly to a block's end leaves the cursor there
    // rather than at offset 0 of the next block.
    while (n > blocks[cursor.block].used - cursor.offset) {
        const double rest = blocks[cursor.block].used - cursor.offset;
        cursor.pos += rest;
        // Running off the tape leaves the cursor at the end, with pos advanced only by the bytes
        // that were there, and returns false.
        if (cursor.block == timeList.last) {
            cursor.offset = blocks[cursor.block].used;
            return false;
        }
        n -= rest;
        cursor.block = timeList.nextOf(cursor.block);
        cursor.offset = 0;
    }
    cursor.offset += n;
    cursor.pos += n;
    return true;
}

bool Tape::moveCursorBackward(TapeLocation& cursor, double n)
{
    if (cursor.block < 0) {
        return false;
    }
    // Works like moveCursorForward in reverse: backing up exactly to offset 0 stays in this block,
    // and passing the first block stops at its start and returns false.
    while (n > cursor.offset) {
        cursor.pos -= cursor.offset;
        if (cursor.block == timeList.first) {
            cursor.offset = 0;
            return false;
        }
        n -= cursor.offset;
        cursor.block = timeList.prevOf(cursor.block);
        cursor.offset = blocks[cursor.block].used;
    }
    cursor.offset -= n;
    cursor.pos -= n;
    return true;
}

}  // namespace tavisto
