#include "tape/tape.h"

#include "base/lib.h"
#include "tape/tapeHeader.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace tavisto {

namespace {

// Header bytes straight from the file, read as far as the reader asks, so a
// hostile maxBlocks can never make it take more than the file holds. What it
// took stays in `bytes`, the header as the file holds it.
class FdByteSource : public ByteSource {
public:
    // buffer keeps, afterwards, exactly the bytes taken: the header as the
    // file holds it. Its memory is reused from one open to the next.
    FdByteSource(int fd, std::vector<std::uint8_t>& buffer) : fd_(fd), buffer_(buffer) { buffer_.clear(); }
    ~FdByteSource() override { buffer_.resize(at_); }
    FdByteSource(const FdByteSource&) = delete;
    FdByteSource& operator=(const FdByteSource&) = delete;

    const unsigned char* take(std::size_t n) override
    {
        while (buffer_.size() - at_ < n) {
            const std::size_t filled = buffer_.size();
            const std::size_t want = std::max<std::size_t>(n - (filled - at_), 65536);
            buffer_.resize(filled + want);
            ssize_t r;
            do {
                r = ::read(fd_, buffer_.data() + filled, want);
            } while (r < 0 && errno == EINTR);
            buffer_.resize(filled + static_cast<std::size_t>(std::max<ssize_t>(r, 0)));
            if (r <= 0) {
                return nullptr;
            }
        }
        const unsigned char* p = buffer_.data() + at_;
        at_ += n;
        return p;
    }

private:
    int fd_;
    std::vector<std::uint8_t>& buffer_;
    std::size_t at_ = 0;
};

bool writeAll(int fd, const void* data, std::size_t n, off_t at)
{
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            if (w == 0) {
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

// Writes bytes over old, the same file's bytes as last read or written, only
// where they differ, a page at a time: a header of thousands of blocks changes
// in a few places between write-backs, and the file ends up the same.
bool writeChanged(int fd, const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& old)
{
    if (old.size() != bytes.size()) {
        return writeAll(fd, bytes.data(), bytes.size(), 0);
    }
    constexpr std::size_t PAGE = 4096;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = std::min(at + PAGE, bytes.size());
        if (std::memcmp(bytes.data() + at, old.data() + at, end - at) == 0) {
            at = end;
            continue;
        }
        std::size_t runEnd = end;
        while (runEnd < bytes.size()) {
            const std::size_t next = std::min(runEnd + PAGE, bytes.size());
            if (std::memcmp(bytes.data() + runEnd, old.data() + runEnd, next - runEnd) == 0) {
                break;
            }
            runEnd = next;
        }
        if (!writeAll(fd, bytes.data() + at, runEnd - at, static_cast<off_t>(at))) {
            return false;
        }
        at = runEnd;
    }
    return true;
}

// A new file's name must survive a power cut too.
void syncFolderOf(const std::string& path)
{
    const std::string folder = folderOf(path);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

Tape::Tape(MessagePort& port, TapeOwner& owner, const Settings& settings, const NewTapeSettings& newTape)
    : cache(port), port_(port), owner_(owner), settings_(settings), newTape_(newTape)
{
    cache.audioEnd = [this] { return audioEndInFile(); };
    initTapeInMemory();
}

Tape::~Tape() = default;

void Tape::computeDataOffset()
{
    dataOffset = tavisto::computeDataOffset(extendedFormat, maxBlocks, maxMarkers);
}

void Tape::resizeMarkerTable()
{
    markers.resize(static_cast<std::size_t>(maxMarkers) + 1);
}

void Tape::initTapeInMemory()
{
    auto limit = [](std::int16_t v) { return static_cast<std::int16_t>(std::clamp<int>(v, 10, 32767)); };
    extendedFormat = newTape_.newTapeExtendNumSongs;
    maxMarkers = extendedFormat ? limit(newTape_.newTapeMaxMarkers) : 256;
    maxBlocks = extendedFormat ? limit(newTape_.newTapeMaxBlocks) : 256;
    version = extendedFormat ? 15 : 14;
    computeDataOffset();
    blocks.assign(static_cast<std::size_t>(maxBlocks) + 1, TapeBlock{});
    blocks[0].fileOffset = dataOffset;
    for (BlockList* l : {&posList, &timeList, &freeList}) {
        l->resize(maxBlocks + 1);
    }
    posList.addToListHead(0, port_);
    freeList.addToListHead(0, port_);
    playPosition = 0;
    markers.clear();
    resizeMarkerTable();
    numMarkers = 0;
    recordingBlock = -1;
    availableBytesInFreeList = 0;
    recalcAvailableBytesInFreeList();
    headerOnDisk_.clear();
    headerOnDiskPath_.clear();
}

bool Tape::readTapeHeader(ByteSource& in)
{
    // Straight into the tables (version 13 keeps the window's label); a
    // refused header leaves them to be emptied by the caller.
    std::string message;
    if (!parseTapeHeader(in, *this, message)) {
        port_.myMsgBox(message, vbOKOnly | vbExclamation, "");
        return false;
    }
    return true;
}

bool Tape::readTapeHeader(int fd)
{
    headerOnDiskPath_.clear();
    bool ok;
    {
        FdByteSource in(fd, headerOnDisk_);
        ok = readTapeHeader(in);
    }
    if (!ok) {
        headerOnDisk_.clear();
    }
    return ok;
}

bool Tape::writeTapeHeader(const std::string& path)
{
    if (tapeFileReadOnly) {
        return true;
    }
    std::vector<std::uint8_t>& bytes = headerScratch_;
    buildTapeHeader(*this, bytes);
    if (static_cast<double>(bytes.size()) + 1 >= dataOffset) {
        // Writing on would overwrite audio.
        port_.systemMsgBox("バグ：dataOffsetが小さすぎます", vbOKOnly, "");
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        port_.systemMsgBox("ファイル " + path + " が開けません。\r\n(" + std::strerror(errno) + ")", vbOKOnly, "");
        return false;
    }
    const bool known = !headerOnDisk_.empty() && headerOnDiskPath_ == path;
    bool ok = known ? writeChanged(fd, bytes, headerOnDisk_) : writeAll(fd, bytes.data(), bytes.size(), 0);
    if (ok && ::fdatasync(fd) != 0 && errno != EINVAL) {
        ok = false;
    }
    const int err = errno;
    ::close(fd);
    headerOnDisk_.clear();
    if (!ok) {
        port_.systemMsgBox("ファイル " + path + " に書き込めません。\r\n(" + std::strerror(err) + ")", vbOKOnly, "");
        return false;
    }
    cache.refreshCachedBytes(0, bytes.data(), bytes.size());
    headerOnDisk_.swap(bytes);
    headerOnDiskPath_ = path;
    return true;
}

bool Tape::newTapeFile(const std::string& path)
{
    if (fileOpened) {
        closeTapeFile();
    }
    if (fileExists(path)) {
        if (port_.myMsgBox("既にファイルが存在します。これを削除してもいいですか？", vbYesNo | vbExclamation | vbDefaultButton2,
                           "テープファイルの新規作成") != vbYes) {
            return false;
        }
        if (!deleteFile(path, port_)) {
            port_.myMsgBox("ファイル " + path + " が削除出来ません。", vbOKOnly | vbExclamation, "");
            return false;
        }
    }
    initTapeInMemory();
    tapeFileReadOnly = false;
    if (!writeTapeHeader(path)) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        port_.systemMsgBox("ファイル " + path + " が開けません。\r\n(" + std::strerror(errno) + ")", vbOKOnly, "");
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    const double missing = dataOffset - static_cast<double>(st.st_size);
    if (missing > 0) {
        const std::vector<char> blanks(static_cast<std::size_t>(missing), ' ');
        if (!writeAll(fd, blanks.data(), blanks.size(), st.st_size) || ::fdatasync(fd) != 0) {
            port_.systemMsgBox("ファイル " + path + " に書き込めません。\r\n(" + std::strerror(errno) + ")", vbOKOnly, "");
            ::close(fd);
            return false;
        }
    } else {
        port_.myMsgBox("バグ：newTapeFile:writeBytes=" + std::to_string(static_cast<long long>(missing)), vbOKOnly, "");
    }
    ::close(fd);
    syncFolderOf(path);
    nextAutoNameNumber = 1;
    return openTapeSession(path);
}

bool Tape::openTapeFile(const std::string& path, bool createWithoutAsking)
{
    if (fileOpened) {
        closeTapeFile();
    }
    tapeFname = path;
    if (owner_.isOpenInAnotherWindow(path)) {
        port_.systemMsgBox("このテープファイル " + path + " は別のウインドウで既に開かれています。", vbOKOnly, "");
        return false;
    }
    if (!fileExists(path)) {
        if (!createWithoutAsking &&
            port_.myMsgBox("ファイル " + path + " は存在していません。新規に作成しますか？",
                           vbYesNo | vbExclamation | vbDefaultButton2, "テープファイルを開く") != vbYes) {
            return false;
        }
        return newTapeFile(path);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        port_.myMsgBox("ファイル " + path + " が開けません。\r\n(" + std::strerror(errno) + ")", vbOKOnly | vbExclamation, "");
        return false;
    }
    if (!readTapeHeader(fd)) {
        ::close(fd);
        initTapeInMemory();
        return false;
    }
    headerOnDiskPath_ = path;
    struct stat st{};
    const double fileLength = ::fstat(fd, &st) == 0 ? static_cast<double>(st.st_size) : 0;
    ::close(fd);
    recoverAfterCrash(fileLength);
    nextAutoNameNumber = 1;
    owner_.formatChanged();
    return openTapeSession(path);
}

void Tape::recoverAfterCrash(double fileLength)
{
    // A header written during an append run leaves the block being appended to
    // outside freeList; at the file's end that block owns the rest of the file.
    const int b = posList.last;
    if (b >= 0 && !freeList.contains(b)) {
        TapeBlock& k = blocks[b];
        const bool wasGrowing = k.used == k.size;
        k.size = std::max(fileLength - k.fileOffset, k.used);
        if (wasGrowing && k.size > k.used) {
            // The run was growing the file: what it wrote after the last header
            // write is audio up to the last non-zero byte (the cache writes
            // whole blocks, and bytes past the audio are zeros).
            const double tailStart = std::max(k.fileOffset + k.used, fileLength - 2.0 * cache.cacheBlockSize());
            const int fd = ::open(tapeFname.c_str(), O_RDONLY | O_CLOEXEC);
            std::vector<unsigned char> tail(static_cast<std::size_t>(fileLength - tailStart));
            ssize_t got = -1;
            if (fd >= 0) {
                got = ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(tailStart));
                ::close(fd);
            }
            if (got == static_cast<ssize_t>(tail.size())) {
                std::size_t end = tail.size();
                while (end > 0 && tail[end - 1] == 0) {
                    --end;
                }
                double used = tailStart + static_cast<double>(end) - k.fileOffset;
                const double align = std::max<int>(1, format.nBlockAlign);
                used = std::min(k.size, std::ceil(used / align) * align);
                k.used = std::max(k.used, used);
            }
        }
        headerIsModified = true;
    }
    // With no append run open, every block's room is free for the next one.
    for (int m = posList.first; m >= 0; m = posList.nextOf(m)) {
        if (!freeList.contains(m)) {
            addToFreeList(m);
            headerIsModified = true;
        }
    }
}

bool Tape::openTapeHandle(const std::string& path)
{
    tapeFileReadOnly = fileExists(path) && isReadOnlyFile(path);
    return cache.openHandle(path, tapeFileReadOnly);
}

bool Tape::openTapeSession(const std::string& path)
{
    if (!openTapeHandle(path)) {
        return false;
    }
    tapeFname = path;
    if (!allocCash()) {
        cache.closeHandle();
        return false;
    }
    recordingBlock = -1;
    recalcAvailableBytesInFreeList();
    fileOpened = true;
    headerTicks_ = 0;
    isNtfs = !isFatVolume(path);
    owner_.tapeOpened();
    return true;
}

std::string Tape::getFileSystemName(const std::string& path)
{
    if (isFatVolume(path)) {
        return "FAT";
    }
    std::string folder = folderOf(path);
    struct statfs s{};
    if (::statfs(folder.empty() ? "." : folder.c_str(), &s) != 0) {
        return "";
    }
    switch (static_cast<unsigned long>(s.f_type)) {
    case EXT4_SUPER_MAGIC: return "ext4";
    case XFS_SUPER_MAGIC: return "xfs";
    case BTRFS_SUPER_MAGIC: return "btrfs";
    case TMPFS_MAGIC: return "tmpfs";
    case NFS_SUPER_MAGIC: return "nfs";
    default: return "unknown";
    }
}

void Tape::closeTapeFile()
{
    if (!fileOpened) {
        return;
    }
    owner_.stopAllActivities();
    if (recordingBlock >= 0) {
        finishRecordBlock();
    }
    cache.flushAllCash();
    cache.syncData();
    cache.freeCash();
    cache.closeHandle();
    if (headerIsModified) {
        writeTapeHeader(tapeFname);
        headerIsModified = false;
    }
    fileOpened = false;
    initTapeInMemory();
    owner_.tapeClosed();
}

void Tape::headerWriteBackTick()
{
    if (!fileOpened || !headerIsModified) {
        return;
    }
    if (++headerTicks_ >= headerWriteBackTicks) {
        writeBackHeader();
    }
}

bool Tape::writeBackHeader()
{
    // Audio first, then the header that counts it.
    bool ok = cache.flushAllCash() && cache.syncData();
    ok = writeTapeHeader(tapeFname) && ok;
    // A failed write keeps the header marked, so the next write-back or the
    // close tries again instead of dropping the markers since the last one.
    headerIsModified = !ok;
    headerTicks_ = 0;
    return ok;
}

bool Tape::prepareForPowerOff()
{
    if (!fileOpened) {
        return true;
    }
    if (headerIsModified) {
        return writeBackHeader();
    }
    return cache.flushAllCash() && cache.syncData();
}

}  // namespace tavisto
