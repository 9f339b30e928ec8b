/*
 * Reads and writes a tape file with unbuffered, sector-aligned I/O through a small two-way cache,
 * and answers volume questions about sector size, free space and file system type. openHandle must
 * succeed and allocCash must fix the sector size before the cached read and write calls work.
 * Those calls map a file position to cache block i and touch only slot pair i mod 2, loading
 * blocks through readFromFileRaw and writing them back through flushCash and writeToFileRaw.
 * fileEnd_ and reservedEnd_ track the file's length and the room reserved beyond it, and
 * truncateFile flushes and empties the cache before cutting the file.
 */
#include "tape/fileAccess.h"

#include "base/lib.h"
#include "native/fileHelpers.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tavisto {

namespace {

// This is 2^63, the first double outside the signed 64-bit offset range, so any position at or
// above it cannot become an off_t.
constexpr double TWO_TO_63 = 9223372036854775808.0;

// Messages show positions with up to 15 significant digits, so whole byte counts below 10^15 print
// without an exponent, e.g. 4294967296 prints as written.
std::string numberText(double v)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

// A file position as the system takes it; false for what no file can hold.
bool toOffset(double pos, off_t& out)
{
    // The negated comparison also rejects NaN, which fails every comparison. For example, -1 and
    // NaN return false, while 4096.5 passes and truncates to 4096.
    if (!(pos >= 0) || pos >= TWO_TO_63) {
        return false;
    }
    out = static_cast<off_t>(pos);
    return true;
}

// toOffset, reporting a position no file can hold.
bool fileOffset(double pos, off_t& out, MessagePort& port)
{
    if (!toOffset(pos, out)) {
        // No system call failed here, so the message uses the text for EINVAL.
        port.systemMsgBox("seek to " + numberText(pos) + " failed. GetLastError=" + systemErrorText(EINVAL), vbOKOnly,
                          "");
        return false;
    }
    return true;
}

// Each count is a block count times the fragment size, and the cast comes before the
// multiplication so the product is kept in 64 bits. Returns 1 on success; returns 0 and leaves the
// outputs untouched when statvfs fails.
int32_t statvfsDiskFreeSpace(const char* rootPath, uint64_t* freeToCaller, uint64_t* totalBytes,
                             uint64_t* totalFree)
{
    struct statvfs s{};
    if (::statvfs(rootPath, &s) != 0) {
        return 0;
    }
    *freeToCaller = static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
    *totalBytes = static_cast<uint64_t>(s.f_blocks) * s.f_frsize;
    *totalFree = static_cast<uint64_t>(s.f_bfree) * s.f_frsize;
    return 1;
}

// The routine that answers free-space questions; looked up once. Here the
// system always has one.
DiskFreeSpaceRoutine findGetDiskFreeSpaceEx()
{
    // The function-local static is initialised once, on the first call, as the language guarantees
    // even with several threads.
    static const DiskFreeSpaceRoutine routine = &statvfsDiskFreeSpace;
    return routine;
}

// Reads the logical block size from sysfs by the device's major:minor numbers, and returns 0 when
// neither file gives a usable value.
std::int32_t logicalSectorSize(dev_t dev)
{
    // A partition has no queue of its own; its disk one level up has.
    const std::string base = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    // The device's own queue is tried first and then its parent's; the first valid value wins.
    for (const char* rel : {"/queue/logical_block_size", "/../queue/logical_block_size"}) {
        std::ifstream in(base + rel);
        long v = 0;
        // Unparsable text, or a value outside 1 ... 65536, falls through to the next file and
        // finally to 0.
        if (in >> v && v > 0 && v <= 65536) {
            return static_cast<std::int32_t>(v);
        }
    }
    return 0;
}

}  // namespace

FileAccess::FileAccess(MessagePort& port) : port_(port) {}

// freeCash releases the buffers without writing them back, so write slots still dirty at this
// point are dropped unless flushAllCash ran first.
FileAccess::~FileAccess()
{
    freeCash();
    closeHandle();
}

// Any open handle is closed first. reservedEnd_ and fileEnd_ both start at the file's current
// size, or at 0 when fstat fails, and only a writable handle may reserve space.
bool FileAccess::openHandle(const std::string& path, bool readOnly)
{
    closeHandle();
    const int access = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    const int create = readOnly ? 0 : O_CREAT;
    fd_ = ::open(path.c_str(), access | create | O_DIRECT, 0666);
    // direct_ records whether the O_DIRECT open succeeded; the fallback open leaves it false.
    direct_ = fd_ >= 0;
    // EINVAL is the file system refusing O_DIRECT at open, so only that error earns a second try
    // without it; any other error is reported below.
    if (fd_ < 0 && errno == EINVAL) {
        fd_ = ::open(path.c_str(), access | create, 0666);
    }
    if (fd_ < 0) {
        port_.systemMsgBox("CreateFileに失敗。GetLastError() = " + systemErrorText(errno), vbOKOnly, "");
        return false;
    }
    struct stat st{};
    reservedEnd_ = ::fstat(fd_, &st) == 0 ? static_cast<double>(st.st_size) : 0;
    fileEnd_ = reservedEnd_;
    canReserve_ = !readOnly;
    return true;
}

void FileAccess::closeHandle()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    direct_ = false;
}

bool FileAccess::syncData()
{
    // Having no handle counts as success, and so does EINVAL from fdatasync on a file that cannot
    // be synced.
    if (fd_ >= 0 && ::fdatasync(fd_) != 0 && errno != EINVAL) {
        port_.systemMsgBox("fdatasync failed err=" + systemErrorText(errno), vbOKOnly, "");
        return false;
    }
    return true;
}

// Returns true only when it actually cleared O_DIRECT. A caller's retry after EINVAL therefore
// happens at most once, because the next call finds direct_ false and returns false.
bool FileAccess::dropDirectIo()
{
    // Some file systems accept O_DIRECT at open and refuse it per transfer.
    if (!direct_) {
        return false;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) != 0) {
        return false;
    }
    direct_ = false;
    return true;
}

// Each slot is 131072 bytes rounded up to whole sectors. For example, 512- and 4096-byte sectors
// keep 131072, while 3000-byte sectors give (131071 / 3000 + 1) * 3000 = 44 * 3000 = 132000.
bool FileAccess::allocCash(std::int32_t bytesPerSector)
{
    freeCash();
    cacheBlockSize_ = 131072;
    // A sector size of zero or less leaves no buffers, so hasCash stays false and the cached calls
    // return false.
    if (bytesPerSector <= 0) {
        return false;
    }
    cacheBlockSize_ = ((131072 - 1) / bytesPerSector + 1) * bytesPerSector;
    bytesPerSector_ = bytesPerSector;
    // Direct I/O needs memory aligned to the sector, and never to less than 4096 bytes here.
    const std::size_t alignment = std::max<std::size_t>(4096, static_cast<std::size_t>(bytesPerSector));
    for (SlotPair& pair : slots_) {
        for (Slot* slot : {&pair.read, &pair.write}) {
            void* p = nullptr;
            const int err = ::posix_memalign(&p, alignment, static_cast<std::size_t>(cacheBlockSize_));
            if (err != 0) {
                port_.systemMsgBox("VirtualAlloc failed. err=" + systemErrorText(err), vbOKOnly, "");
                // Frees every buffer allocated so far, so no half-built cache remains.
                freeCash();
                return false;
            }
            slot->buffer = static_cast<unsigned char*>(p);
        }
    }
    // The new buffers hold no block and have no dirty range yet.
    invalidateCash();
    return true;
}

void FileAccess::freeCash()
{
    for (SlotPair& pair : slots_) {
        for (Slot* slot : {&pair.read, &pair.write}) {
            // std::free does nothing for null, so slots that were never allocated need no check.
            // Resetting the whole Slot also clears its block number and dirty range.
            std::free(slot->buffer);
            *slot = Slot{};
        }
    }
}

// Forgets the blocks and dirty ranges without writing anything. A caller that needs the changes
// must flush first, as truncateFile does.
void FileAccess::invalidateCash()
{
    for (SlotPair& pair : slots_) {
        pair.read.blockNumber = -1;
        pair.write.blockNumber = -1;
        pair.write.dirtyFrom = 0;
        pair.write.dirtyTo = 0;
    }
}

bool FileAccess::readFromFileRaw(double pos, void* buffer, std::int32_t n)
{
    // With no audioEnd set, the limit is HUGE_VAL and no read is skipped. A read that starts
    // before the limit may still run past it.
    const double end = audioEnd ? audioEnd() : HUGE_VAL;
    if (pos >= end) {
        // Nothing is read, so the buffer keeps whatever the caller put there.
        return true;
    }
    off_t at = 0;
    if (!fileOffset(pos, at, port_)) {
        return false;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(n)) {
        const ssize_t r =
            ::pread(fd_, out + done, static_cast<std::size_t>(n) - done, at + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // Under direct I/O, an EINVAL transfer is retried once without it. A second EINVAL finds
        // dropDirectIo returning false and is reported.
        if (r < 0 && errno == EINVAL && dropDirectIo()) {
            continue;
        }
        if (r < 0) {
            port_.systemMsgBox("ReadFile failed err=" + systemErrorText(errno), vbOKOnly, "");
            return false;
        }
        const bool shortRead = static_cast<std::size_t>(r) < static_cast<std::size_t>(n) - done;
        done += static_cast<std::size_t>(r);
        // The bytes not read keep the buffer's earlier contents, which loadBlock has already
        // zeroed.
        if (shortRead) {
            break;  // the end of the file: a short read is fine
        }
    }
    return true;
}

// Writes all n bytes at pos, retrying after EINTR and after partial writes.
bool FileAccess::writeToFileRaw(double pos, const void* buffer, std::int32_t n)
{
    off_t at = 0;
    if (!fileOffset(pos, at, port_)) {
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(n)) {
        const ssize_t w =
            ::pwrite(fd_, in + done, static_cast<std::size_t>(n) - done, at + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) {
            continue;
        }
        // Direct I/O is dropped only before any byte landed, so the retried transfer still starts
        // at the same aligned offset.
        if (w < 0 && errno == EINVAL && done == 0 && dropDirectIo()) {
            continue;
        }
        if (w <= 0) {
            // A write that returns 0 with no error is taken to mean a full disk.
            const int err = w < 0 ? errno : ENOSPC;
            if (done == 0) {
                port_.systemMsgBox("WriteFile failed err=" + systemErrorText(err), vbOKOnly, "");
            } else {
                port_.systemMsgBox("WriteFile error bytes=" + std::to_string(n) + " retCount=" + std::to_string(done) +
                                       " GetLastError=" + systemErrorText(err),
                                   vbOKOnly, "");
            }
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    // fileEnd_ only grows here. For example, 4096 bytes written at 262144 over a 200000-byte file
    // set it to 266240.
    fileEnd_ = std::max(fileEnd_, pos + n);
    return true;
}

// hidesFileBytes is set when the block starts at or after audioEnd while the file, by fstat, still
// reaches past that start. A failed fstat also sets it, so such a block is later written whole.
bool FileAccess::loadBlock(std::int64_t i, unsigned char* buffer, bool& hidesFileBytes)
{
    // Bytes the file does not hold read as zeros, never as another block's.
    std::memset(buffer, 0, static_cast<std::size_t>(cacheBlockSize_));
    // For example, block 3 with 131072-byte blocks starts at 393216.
    const double at = static_cast<double>(i) * cacheBlockSize_;
    if (!readFromFileRaw(at, buffer, cacheBlockSize_)) {
        return false;
    }
    // Past the audio nothing was read, so old bytes the file still holds
    // there differ from the slot's zeros.
    struct stat st{};
    hidesFileBytes = audioEnd && at >= audioEnd() && (::fstat(fd_, &st) != 0 || static_cast<double>(st.st_size) > at);
    return true;
}

// The stored range becomes the span covering the old and new ranges, including any gap between
// them. For example, 100 ... 200 followed by 500 ... 600 gives 100 ... 600, and a clean slot
// simply takes the new range.
void FileAccess::Slot::markDirty(std::int32_t from, std::int32_t to)
{
    if (dirty()) {
        from = std::min(from, dirtyFrom);
        to = std::max(to, dirtyTo);
    }
    dirtyFrom = from;
    dirtyTo = to;
}

// Copies from the write slot when it holds block i, so unflushed writes are seen; otherwise it
// uses the read slot, loading it if needed. Returns false without a cache, or for a negative or
// NaN pos.
bool FileAccess::readFromFileWithOwnCash(double pos, void* buffer, std::int32_t n)
{
    if (!hasCash() || !(pos >= 0)) {
        return false;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    // For example, pos 300000 with 131072-byte blocks gives i = 2 and a = 37856, so the first copy
    // takes min(93216, n) bytes.
    auto i = static_cast<std::int64_t>(std::floor(pos / cacheBlockSize_));
    auto a = static_cast<std::int64_t>(pos - static_cast<double>(i) * cacheBlockSize_);
    while (n > 0) {
        const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(cacheBlockSize_ - a, n));
        SlotPair& pair = slots_[i % 2];
        if (pair.write.blockNumber == i) {
            std::memcpy(out, pair.write.buffer + a, static_cast<std::size_t>(k));
        } else {
            if (pair.read.blockNumber != i) {
                // The slot is marked empty before loading, so a failed load never leaves it
                // claiming block i with partial bytes.
                pair.read.blockNumber = -1;
                if (!loadBlock(i, pair.read.buffer, pair.read.hidesFileBytes)) {
                    return false;
                }
                pair.read.blockNumber = i;
            }
            std::memcpy(out, pair.read.buffer + a, static_cast<std::size_t>(k));
        }
        out += k;
        n -= k;
        ++i;
        a = 0;
    }
    return true;
}

// Moving a write slot to a new block first writes back the old one. A partly covered block is
// filled from the read slot or the file, so the bytes not changed here go back unchanged; a fully
// covered block needs no load.
bool FileAccess::writeToFileWithOwnCash(double pos, const void* buffer, std::int32_t n)
{
    if (!hasCash() || !(pos >= 0)) {
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    auto i = static_cast<std::int64_t>(std::floor(pos / cacheBlockSize_));
    auto a = static_cast<std::int64_t>(pos - static_cast<double>(i) * cacheBlockSize_);
    while (n > 0) {
        const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(cacheBlockSize_ - a, n));
        const int c = static_cast<int>(i % 2);
        SlotPair& pair = slots_[c];
        if (pair.write.blockNumber != i) {
            // A block written since its last change is on the file as it stands.
            if (!flushCash(c)) {
                return false;
            }
            // As in reading, the slot is emptied first so a failed load leaves no wrong claim.
            pair.write.blockNumber = -1;
            bool hidesFileBytes = false;
            // A write of the whole block replaces every byte, so no load is needed and
            // hidesFileBytes stays false.
            if (k < cacheBlockSize_) {
                if (pair.read.blockNumber == i) {
                    // Copying from the read slot, which already holds block i, saves a file read
                    // and carries over its hidesFileBytes.
                    std::memcpy(pair.write.buffer, pair.read.buffer, static_cast<std::size_t>(cacheBlockSize_));
                    hidesFileBytes = pair.read.hidesFileBytes;
                } else if (!loadBlock(i, pair.write.buffer, hidesFileBytes)) {
                    return false;
                }
            }
            if (hidesFileBytes) {
                // Written whole once, the file then holds the zeros the slot shows.
                pair.write.markDirty(0, cacheBlockSize_);
            }
            // The read slot's copy would go stale the moment this slot changes.
            if (pair.read.blockNumber == i) {
                pair.read.blockNumber = -1;
            }
            pair.write.blockNumber = i;
        }
        std::memcpy(pair.write.buffer + a, in, static_cast<std::size_t>(k));
        // Only a..a+k is newly dirty; bytes loaded above go back only where sector rounding or
        // markDirty's span includes them.
        pair.write.markDirty(static_cast<std::int32_t>(a), static_cast<std::int32_t>(a + k));
        in += k;
        n -= k;
        ++i;
        a = 0;
    }
    return true;
}

// Writes the dirty range widened outward to whole sectors, and out to the block's end when it
// would pass fileEnd_. For example, with 512-byte sectors and bytes 100 ... 700 dirty in block 0
// of a long file, bytes 0 ... 1024 are written; if the file ends at 800, bytes 0 ... 131072 are
// written.
bool FileAccess::flushCash(int c)
{
    Slot& slot = slots_[c].write;
    if (slot.blockNumber < 0 || !slot.dirty()) {
        return true;
    }
    // Direct I/O moves whole sectors from aligned memory. The rest of those
    // sectors the slot holds as the file does: read from it, or zeros past
    // its end, or written whole once.
    const double start = static_cast<double>(slot.blockNumber) * cacheBlockSize_;
    const std::int32_t from = slot.dirtyFrom / bytesPerSector_ * bytesPerSector_;
    std::int32_t to = (slot.dirtyTo + bytesPerSector_ - 1) / bytesPerSector_ * bytesPerSector_;
    if (start + to > fileEnd_) {
        // Each write that lengthens the file costs a metadata write at the
        // next sync: the file grows a whole block at a time.
        to = cacheBlockSize_;
    }
    if (!writeToFileRaw(start + from, slot.buffer + from, to - from)) {
        return false;
    }
    // The range is cleared only after a complete write, so a failed flush stays dirty and a later
    // flush tries again.
    slot.dirtyFrom = 0;
    slot.dirtyTo = 0;
    return true;
}

bool FileAccess::flushAllCash()
{
    // Appends fill the lower block first; written the other way round, a crash
    // between the two writes would leave zeros inside the audio.
    int order[2] = {0, 1};
    // An empty slot 1 has block number -1 and keeps the default order.
    if (slots_[1].write.blockNumber >= 0 && slots_[1].write.blockNumber < slots_[0].write.blockNumber) {
        std::swap(order[0], order[1]);
    }
    for (const int c : order) {
        if (!flushCash(c)) {
            return false;
        }
    }
    return true;
}

bool FileAccess::truncateFile(double end)
{
    off_t at = 0;
    // Flushing first keeps cached changes from being lost. When end cannot be an offset, this
    // returns false after the flush but before the cache is emptied.
    if (!flushAllCash() || !toOffset(end, at)) {
        return false;
    }
    // The slots may hold bytes beyond the new end, which must not come back in a later read or
    // flush.
    invalidateCash();
    if (::ftruncate(fd_, at) != 0) {
        port_.systemMsgBox("SetEndOfFile failed err=" + systemErrorText(errno), vbOKOnly, "");
        return false;
    }
    // reservedEnd_ shrinks with the file, and fileEnd_ takes end even when the file grows.
    reservedEnd_ = std::min(reservedEnd_, end);
    fileEnd_ = end;
    return true;
}

// Dirty ranges are left as they are. For example, with 131072-byte blocks, 100 bytes at 131000
// land in block 0 at 131000 ... 131072 (72 bytes) and in block 1 at 0 ... 28.
void FileAccess::refreshCachedBytes(double pos, const void* bytes, std::size_t n)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    const double end = pos + static_cast<double>(n);
    for (SlotPair& pair : slots_) {
        for (Slot* slot : {&pair.read, &pair.write}) {
            if (slot->blockNumber < 0) {
                continue;
            }
            const double from = std::max(pos, static_cast<double>(slot->blockNumber) * cacheBlockSize_);
            const double to = std::min(end, static_cast<double>(slot->blockNumber + 1) * cacheBlockSize_);
            if (from < to) {
                const auto at = static_cast<std::size_t>(from - static_cast<double>(slot->blockNumber) * cacheBlockSize_);
                std::memcpy(slot->buffer + at, in + static_cast<std::size_t>(from - pos),
                            static_cast<std::size_t>(to - from));
            }
        }
    }
}

bool FileAccess::reserveFileSpace(double end)
{
    if (!canReserve_ || fd_ < 0 || end <= reservedEnd_) {
        return true;
    }
    // Some cache blocks ahead at a time keep the calls rare; near a full disk
    // only what the next write-back needs.
    const double needed = std::ceil(end / cacheBlockSize_) * cacheBlockSize_;
    // For example, end 200000 with 131072-byte blocks needs 262144. The first try asks for 262144
    // + 32 * 131072 = 4456448, and the second for 262144 alone.
    for (const double target : {needed + 32.0 * cacheBlockSize_, needed}) {
        off_t from = 0;
        off_t to = 0;
        // A position that cannot become an offset ends the attempt and returns true.
        if (!toOffset(reservedEnd_, from) || !toOffset(target, to)) {
            return true;
        }
        if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, from, to - from) == 0) {
            reservedEnd_ = target;
            return true;
        }
        if (errno != ENOSPC && errno != EDQUOT) {
            canReserve_ = false;  // not supported here; the free-space margin has to do
            return true;
        }
    }
    // Reached only when both sizes failed for lack of disk room or quota.
    return false;
}

std::int32_t getBytesPerSector(const std::string& path, MessagePort& port)
{
    // A path starting with two backslashes returns 512 before the absolute-path check.
    if (path.compare(0, 2, "\\\\") == 0) {
        return 512;
    }
    if (path.empty() || path[0] != '/') {
        port.myMsgBox("テープファイル名はドライブ名を含むフルパスで指定してください。", vbOKOnly, "");
        return 0;
    }
    struct statx sx{};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_DIOALIGN, &sx) != 0) {
        // The 0 returned here makes allocCash refuse to build a cache.
        port.myMsgBox("GetDiskFreeSpace failed. GetLastError = " + systemErrorText(errno), vbOKOnly, "");
        return 0;
    }
    // The alignment counts only when statx reports that field as filled and it is above zero.
    if ((sx.stx_mask & STATX_DIOALIGN) && sx.stx_dio_offset_align > 0) {
        return static_cast<std::int32_t>(sx.stx_dio_offset_align);
    }
    // The device that holds the file is looked up in sysfs by its major and minor numbers.
    const std::int32_t sector = logicalSectorSize(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    return sector > 0 ? sector : 512;
}

double getDiskFreeBytes(const std::string& path, MessagePort& port)
{
    std::string folder = folderOf(path);
    // A bare file name is measured in the working folder.
    if (folder.empty()) {
        folder = ".";
    }
    double freeToCaller = 0;
    double total = 0;
    double totalFree = 0;
    if (!callGetDiskFreeSpaceEx(findGetDiskFreeSpaceEx(), folder.c_str(), &freeToCaller, &total, &totalFree)) {
        port.myMsgBox("GetDiskFreeSpaceEx failed: getLastError = " + systemErrorText(errno), vbOKOnly, "");
        return 0;
    }
    return freeToCaller;
}

bool isFatVolume(const std::string& path)
{
    constexpr unsigned long EXFAT_MAGIC = 0x2011BAB0;
    std::string folder = folderOf(path);
    struct statfs s{};
    // A failed statfs answers false, just as a volume that is not FAT does.
    if (::statfs(folder.empty() ? "." : folder.c_str(), &s) != 0) {
        return false;
    }
    const auto magic = static_cast<unsigned long>(s.f_type);
    return magic == MSDOS_SUPER_MAGIC || magic == EXFAT_MAGIC;
}

}  // namespace tavisto
