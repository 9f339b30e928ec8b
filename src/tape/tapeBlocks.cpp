// The block table, its three lists and the append run of a tape.
#include "tape/tape.h"

#include "base/dateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tavisto {

namespace {

constexpr double SECONDS_PER_DAY = 86400;
constexpr double FAT_FILE_LIMIT = 4294967296.0;

std::string numberText(double v)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

// Seconds of audio in bytes, rounded to whole seconds (halves to even).
double wholeSeconds(double bytes, std::int32_t bytesPerSec)
{
    return bytesPerSec > 0 ? std::nearbyint(bytes / bytesPerSec) : 0;
}

}  // namespace

double Tape::getAvailableBytes(int b) const
{
    return std::max(0.0, getSpareBytes(b) - bufferBytes_);
}

void Tape::setBufferBytes(std::int32_t n)
{
    bufferBytes_ = n;
    recalcAvailableBytesInFreeList();
}

std::int16_t Tape::getFreeBlockEntry()
{
    for (int b = 0; b < maxBlocks; ++b) {
        if (!posList.contains(b)) {
            return static_cast<std::int16_t>(b);
        }
    }
    port_.systemMsgBox("内部エラー：テープファイルが分断されすぎています。これ以上作業できません。", vbOKOnly, "");
    return -1;
}

void Tape::addToFreeList(int b)
{
    if (freeList.contains(b)) {
        freeList.addToListTail(b, port_);  // refused with its message
        return;
    }
    availableBytesInFreeList += getAvailableBytes(b);
    headerIsModified = true;
    if (freeList.first < 0) {
        freeList.addToListHead(b, port_);
        return;
    }
    const double spare = getSpareBytes(b);
    if (spare > 0) {
        for (int m = freeList.first; m >= 0; m = freeList.nextOf(m)) {
            if (spare >= getSpareBytes(m)) {
                freeList.addToListBefore(m, b, port_);
                return;
            }
        }
    }
    freeList.addToListTail(b, port_);
}

void Tape::removeFromFreeList(int b)
{
    if (!freeList.contains(b)) {
        freeList.deleteFromList(b, port_);  // refused with its message
        return;
    }
    availableBytesInFreeList -= getAvailableBytes(b);
    if (availableBytesInFreeList < 0) {
        port_.myMsgBox("バグ：availableBytesInFreeList " + numberText(availableBytesInFreeList), vbOKOnly, "");
    }
    freeList.deleteFromList(b, port_);
    headerIsModified = true;
}

void Tape::recalcAvailableBytesInFreeList()
{
    availableBytesInFreeList = 0;
    for (int b = freeList.first; b >= 0; b = freeList.nextOf(b)) {
        availableBytesInFreeList += getAvailableBytes(b);
    }
}

std::int16_t Tape::splitBlock(int a, double k)
{
    if (!posList.contains(a) || !(k > 0) || k > blocks[a].size) {
        port_.systemMsgBox("バグ：splitBlock：分割位置が不正 " + numberText(k), vbOKOnly, "");
        return -1;
    }
    const std::int16_t c = getFreeBlockEntry();
    if (c < 0) {
        return -1;
    }
    TapeBlock& A = blocks[a];
    TapeBlock& C = blocks[c];
    C.startDate = A.startDate + wholeSeconds(k, format.nAvgBytesPerSec) / SECONDS_PER_DAY;
    if (a != recordingBlock) {
        removeFromFreeList(a);
    }
    C.size = A.size - k;
    A.size = k;
    C.fileOffset = A.fileOffset + k;
    if (k < A.used) {
        C.used = A.used - k;
        A.used = k;
    } else {
        C.used = 0;
    }
    posList.addToListAfter(a, c, port_);
    if (a == recordingBlock) {
        if (A.used >= A.size) {
            recordingBlock = c;
            addToFreeList(a);
        } else {
            addToFreeList(c);
        }
    } else {
        addToFreeList(a);
        addToFreeList(c);
    }
    TapeLocation* cursor = owner_.playCursor();
    if (cursor && cursor->block == a && k <= cursor->offset) {
        cursor->block = c;
        cursor->offset -= k;
    }
    headerIsModified = true;
    return c;
}

bool Tape::splitTape(double pos, std::int16_t& block1, std::int16_t& block2)
{
    const TapeLocation L = tapePosToBlock(pos);
    if (L.block < 0) {
        block1 = -1;
        block2 = -1;
        return true;
    }
    if (L.offset <= 0) {
        block1 = timeList.prevOf(L.block);
        block2 = L.block;
        return true;
    }
    if (blocks[L.block].used <= L.offset) {
        block1 = L.block;
        block2 = timeList.nextOf(L.block);
        return true;
    }
    block1 = L.block;
    block2 = splitBlock(L.block, L.offset);
    if (block2 < 0) {
        return false;
    }
    timeList.addToListAfter(block1, block2, port_);
    return true;
}

void Tape::deleteBlock(int b)
{
    if (!posList.contains(b)) {
        posList.deleteFromList(b, port_);  // refused with its message
        return;
    }
    timeList.deleteFromListIfIn(b, port_);
    headerIsModified = true;
    const bool bFree = freeList.contains(b);
    if (b == posList.first) {
        if (bFree) {
            removeFromFreeList(b);
        }
        blocks[b].used = 0;
        if (bFree) {
            addToFreeList(b);
        }
        return;
    }
    const int p = posList.prevOf(b);
    const bool pFree = freeList.contains(p);
    if (pFree) {
        removeFromFreeList(p);
    }
    if (bFree) {
        removeFromFreeList(b);
    }
    posList.deleteFromList(b, port_);
    blocks[p].size += blocks[b].size;
    if (pFree) {
        addToFreeList(p);
    }
}

bool Tape::beginAppend(std::int32_t minBytes, std::int16_t mode)
{
    if (recordingBlock >= 0) {
        finishRecordBlock();
    }
    appendedBytes = 0;
    appendMode = mode;
    unflushedAppendBytes_ = 0;
    const std::int16_t r = getNextWritingBlock(minBytes);
    recordingBlock = r >= 0 ? r : -1;
    if (r >= 0 && !makeRunStartDurable()) {
        finishRecordBlock();
        return false;
    }
    return r >= 0;
}

bool Tape::makeRunStartDurable()
{
    if (appendMode != APPEND_RECORDING || !fileOpened || tapeFileReadOnly || recordingBlock < 0) {
        return true;
    }
    TapeBlock& k = blocks[recordingBlock];
    // Room an export still reads further on stays in the file.
    if (recordingBlock == posList.last && k.used == 0 &&
        !fileRangeHeld(k.fileOffset, std::numeric_limits<double>::infinity())) {
        // Room at the end of the file holds nothing of the tape (zeros, or
        // audio deleted before). Cut off, the file ends where the recording
        // does, which is how the next open finds the end after a crash.
        if (!cache.truncateFile(k.fileOffset)) {
            return false;
        }
        k.size = 0;
    }
    return writeBackHeader();
}

bool Tape::appendBytes(const void* buffer, std::int32_t n)
{
    if (n <= 0) {
        return true;
    }
    if (recordingBlock < 0) {
        return false;
    }
    bool limited = false;
    if (!canAppend(recordingBlock, n, limited)) {
        // The block is full: it goes back with its audio and the run moves on
        // to the next room, in tape order right after it.
        const int full = recordingBlock;
        recordingBlock = -1;
        addToFreeList(full);
        const std::int16_t r = getNextWritingBlock(n);
        if (r < 0) {
            return false;
        }
        recordingBlock = r;
        if (!makeRunStartDurable()) {
            return false;
        }
    }
    TapeBlock& k = blocks[recordingBlock];
    if (!writeToFileWithOwnCash(k.fileOffset + k.used, buffer, n)) {
        return false;
    }
    k.used += n;
    if (recordingBlock == posList.last && k.used > k.size) {
        k.size = k.used;
    }
    appendedBytes += n;
    headerIsModified = true;
    if (appended) {
        appended();
    }
    if (appendMode == APPEND_RECORDING) {
        // A live recording goes to the disk every quarter second of sound, so
        // a crash takes little of it; the header catches up at its write-back
        // and the next open finds the rest at the end of the file.
        unflushedAppendBytes_ += n;
        uncountedAppendBytes_ += n;
        if (unflushedAppendBytes_ * 4 >= std::max(1, format.nAvgBytesPerSec)) {
            unflushedAppendBytes_ = 0;
            if (!cache.flushAllCash() || !cache.syncData()) {
                return false;
            }
            // In room amid the file older audio follows the recording, so only
            // the header can tell where it ends: it counts the audio on the
            // disk every half second. After a failed write (told once) the
            // regular write-back tries again, not every half second.
            if (recordingBlock != posList.last && headerFollowsAppend_ &&
                uncountedAppendBytes_ * 2 >= std::max(1, format.nAvgBytesPerSec)) {
                headerFollowsAppend_ = writeBackHeader();
            }
        }
    }
    return true;
}

void Tape::finishRecordBlock()
{
    if (recordingBlock >= 0) {
        const int b = recordingBlock;
        recordingBlock = -1;
        addToFreeList(b);
        headerIsModified = true;
    }
}

bool Tape::canAppend(int b, std::int32_t n, bool& limited)
{
    limited = false;
    if (spareHeld(b, n)) {
        return false;  // room an export reads, not a full disk
    }
    const TapeBlock& k = blocks[b];
    double room = getSpareBytes(b);
    const bool last = b == posList.last;
    if (last) {
        room += getGrowableBytes(limited);
    }
    bool answer = room >= n;
    // Room the disk promised is taken now, a cache block at a time, so audio
    // accepted into the cache can always be written back.
    if (answer && last && cache.isOpen() && !cache.reserveFileSpace(k.fileOffset + k.used + n)) {
        answer = false;
        limited = false;
    }
    if (!limited) {
        diskSpaceLow = !answer;
    }
    return answer;
}

double Tape::getGrowableBytes(bool& limited)
{
    return growableBytesOf(getDiskFreeBytes(), limited);
}

double Tape::growableBytesOf(double diskFree, bool& limited) const
{
    limited = false;
    double g = diskFree - std::ldexp(1.0, settings_.freeSpaceMarginInBeki);
    if (diskSpaceLow) {
        g -= 10485760;
    }
    if (!isNtfs && posList.last >= 0) {
        const TapeBlock& last = blocks[posList.last];
        const double h = FAT_FILE_LIMIT - (last.fileOffset + last.size) - cache.cacheBlockSize();
        if (g > h) {
            g = h;
            limited = true;
        }
    }
    return std::max(0.0, g);
}

std::int16_t Tape::getNextWritingBlockSub(std::int32_t n)
{
    int taken = -1;
    // The free list runs from the most room down. Room an export still reads
    // is passed over: writing starts behind it when n bytes fit there.
    for (int f = freeList.first; f >= 0 && getSpareBytes(f) >= n; f = freeList.nextOf(f)) {
        const TapeBlock& k = blocks[f];
        const double from = firstUnheldRoom(k.fileOffset + k.used, n);
        if (from + n <= k.fileOffset + k.size) {
            taken = from > k.fileOffset + k.used ? splitBlock(f, from - k.fileOffset) : f;
            if (taken < 0) {
                return -1;
            }
            break;
        }
    }
    if (taken < 0) {
        bool limited = false;
        int last = posList.last;
        if (last >= 0 && spareHeld(last, n) && freeList.contains(last)) {
            const TapeBlock& k = blocks[last];
            last = splitBlock(last, std::min(k.size, firstUnheldRoom(k.fileOffset + k.used, n) - k.fileOffset));
        }
        if (last < 0 || !canAppend(last, n, limited)) {
            return limited ? -2 : -1;
        }
        taken = last;
    }
    return startWritingInBlock(taken);
}

std::int16_t Tape::startWritingInBlock(int b)
{
    if (blocks[b].used > 0) {
        // Appends start in an empty block over the spare room, so the audio
        // before it keeps its place in tape order.
        const std::int16_t c = splitBlock(b, blocks[b].used);
        if (c < 0) {
            return -1;
        }
        b = c;
    } else {
        timeList.deleteFromListIfIn(b, port_);
    }
    removeFromFreeList(b);
    blocks[b].startDate = appendMode == APPEND_RECORDING
                              ? nowDate()
                              : appendStartDate + (format.nAvgBytesPerSec > 0 ? appendedBytes / format.nAvgBytesPerSec : 0) /
                                                      SECONDS_PER_DAY;
    timeList.addToListTail(b, port_);
    headerIsModified = true;
    return static_cast<std::int16_t>(b);
}

std::int16_t Tape::getNextWritingBlock(std::int32_t n)
{
    std::int16_t r = getNextWritingBlockSub(n);
    if (r >= 0) {
        return r;
    }
    const bool live = appendMode == APPEND_RECORDING;
    if (!live || !settings_.endlessEnabled) {
        if (live) {
            owner_.abortRecording();
        }
        if (live && settings_.recStopShutdown) {
            owner_.armPowerOff();
        } else if (r == -2) {
            port_.myMsgBox("テープファイルのサイズが4Gバイトになりました。\r\n(FAT32ではテープファイルの最大サイズは4Gバイトです。)",
                           vbOKOnly | vbExclamation, "");
        } else {
            port_.myMsgBox("ディスクが一杯です。", vbOKOnly | vbExclamation, "");
        }
        return r;
    }
    // Endless recording makes room by dropping the oldest songs. Room that an
    // export still reads cannot be taken: then the next-oldest songs go too.
    for (;;) {
        if (!owner_.dropOldestForEndless()) {
            return r;
        }
        const int t = timeList.last;
        if (t >= 0 && appendedBytes > 0 && getSpareBytes(t) >= n && !spareHeld(t, n)) {
            if (freeList.contains(t)) {
                removeFromFreeList(t);
            }
            return static_cast<std::int16_t>(t);
        }
        r = getNextWritingBlockSub(n);
        if (r >= 0) {
            return r;
        }
        if (held_.empty()) {
            port_.myMsgBox("バグ:成功するはずのgetNextWritingBlockSubで失敗", vbOKOnly, "");
            return r;
        }
    }
}

double Tape::getTapeLength() const
{
    double length = 0;
    for (int b = timeList.first; b >= 0; b = timeList.nextOf(b)) {
        length += blocks[b].used;
    }
    return length;
}

TapeLocation Tape::tapePosToBlock(double pos) const
{
    double r = pos;
    for (int b = timeList.first; b >= 0; b = timeList.nextOf(b)) {
        if (r < blocks[b].used) {
            return {pos, static_cast<std::int16_t>(b), r};
        }
        r -= blocks[b].used;
    }
    if (timeList.last < 0) {
        return {pos, -1, 0};
    }
    return {pos, timeList.last, blocks[timeList.last].used};
}

double Tape::recordingDateAt(double pos) const
{
    const TapeLocation L = tapePosToBlock(pos);
    if (L.block < 0) {
        return 0;
    }
    const TapeBlock& k = blocks[L.block];
    const double bytesPerSec = format.nAvgBytesPerSec;
    const int s = timeList.nextOf(L.block);
    if (L.offset > k.used / 2 && k.used - L.offset < 2 * bytesPerSec && s >= 0) {
        // Near the end of a block the next block's start date is the better
        // clock: it was taken when that audio really began.
        return blocks[s].startDate + wholeSeconds(L.offset - k.used, format.nAvgBytesPerSec) / SECONDS_PER_DAY;
    }
    return k.startDate + wholeSeconds(L.offset, format.nAvgBytesPerSec) / SECONDS_PER_DAY;
}

double Tape::roundToNBlockAlign(double pos) const
{
    // In steps of 2^31 so the remainder stays within what a 32-bit count held.
    constexpr double STEP = 2147483648.0;
    const double k = pos > 0 ? std::floor(pos / STEP) : 0;
    const double r = pos - k * STEP;
    const double align = format.nBlockAlign > 0 ? format.nBlockAlign : 1;
    return std::floor(r / align) * align + k * STEP;
}

std::int16_t Tape::getNumUsedBlocks() const
{
    int n = 0;
    for (int b = 0; b < maxBlocks; ++b) {
        n += posList.contains(b) ? 1 : 0;
    }
    return static_cast<std::int16_t>(n);
}

std::uint64_t Tape::holdFileExtents(const std::vector<FileExtent>& extents)
{
    const std::uint64_t id = nextHold_++;
    for (const FileExtent& e : extents) {
        if (e.bytes > 0) {
            held_.push_back({id, e});
        }
    }
    // An empty song holds nothing yet keeps its id apart from any other.
    return id;
}

void Tape::releaseHold(std::uint64_t id)
{
    held_.erase(std::remove_if(held_.begin(), held_.end(), [id](const Hold& h) { return h.id == id; }),
                held_.end());
}

bool Tape::fileRangeHeld(double offset, double bytes) const
{
    for (const Hold& h : held_) {
        if (offset < h.extent.offset + h.extent.bytes && h.extent.offset < offset + bytes) {
            return true;
        }
    }
    return false;
}

double Tape::firstUnheldRoom(double from, double n) const
{
    for (bool moved = true; moved;) {
        moved = false;
        for (const Hold& h : held_) {
            const double end = h.extent.offset + h.extent.bytes;
            if (from < end && h.extent.offset < from + n) {
                from = end;
                moved = true;
            }
        }
    }
    return from;
}

bool Tape::spareHeld(int b, double n) const
{
    return !held_.empty() && n > 0 && fileRangeHeld(blocks[b].fileOffset + blocks[b].used, n);
}

bool Tape::stretchHeld(double start, double end) const
{
    if (held_.empty() || !(end > start)) {
        return false;
    }
    double pos = 0;
    for (int b = timeList.first; b >= 0 && pos < end; b = timeList.nextOf(b)) {
        const double from = std::max(start, pos);
        const double to = std::min(end, pos + blocks[b].used);
        if (to > from && fileRangeHeld(blocks[b].fileOffset + (from - pos), to - from)) {
            return true;
        }
        pos += blocks[b].used;
    }
    return false;
}

}  // namespace tavisto
