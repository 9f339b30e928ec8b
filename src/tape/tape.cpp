#include "tape/tape.h"

#include "base/lib.h"
#include "tape/headerJournal.h"
#include "tape/tapeCheck.h"
#include "tape/tapeHeader.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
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
    // journal, when given, is laid over what the file holds.
    FdByteSource(int fd, std::vector<std::uint8_t>& buffer, const HeaderJournal* journal = nullptr)
        : fd_(fd), buffer_(buffer), journal_(journal)
    {
        buffer_.clear();
    }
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
            if (journal_ != nullptr) {
                overlayHeaderJournal(*journal_, filled, buffer_.data() + filled, static_cast<std::size_t>(r));
            }
        }
        const unsigned char* p = buffer_.data() + at_;
        at_ += n;
        return p;
    }

private:
    int fd_;
    std::vector<std::uint8_t>& buffer_;
    const HeaderJournal* journal_;
    std::size_t at_ = 0;
};

// The runs of whole pages in which bytes differ from old, the same file's
// bytes as last read or written: a header of thousands of blocks changes in a
// few places between write-backs, and only those pages are rewritten. A
// header of another length is one run.
std::vector<HeaderPage> changedPages(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& old)
{
    std::vector<HeaderPage> pages;
    auto add = [&](std::size_t from, std::size_t to) {
        pages.push_back(HeaderPage{from, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                                                   bytes.begin() + static_cast<std::ptrdiff_t>(to))});
    };
    if (old.size() != bytes.size()) {
        if (!bytes.empty()) {
            add(0, bytes.size());
        }
        return pages;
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
        add(at, runEnd);
        at = runEnd;
    }
    return pages;
}

}  // namespace

Tape::Tape(MessagePort& port, TapeOwner& owner, const Settings& settings, const NewTapeSettings& newTape)
    : cache(port), port_(port), owner_(owner), settings_(settings), newTape_(newTape)
{
    cache.audioEnd = [this] { return audioEndInFile(); };
    initTapeInMemory();
}

Tape::~Tape()
{
    unlockTape();
}

bool Tape::lockTape(int fd, const std::string& path)
{
    // flock belongs to the open file, so it holds against every other opener,
    // in this process too, and goes with the process however it ends.
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
        return true;
    }
    if (errno == EWOULDBLOCK) {
        port_.systemMsgBox("このテープファイル " + path + " は別のプログラムで既に開かれています。", vbOKOnly, "");
    } else {
        port_.systemMsgBox(cannotOpenText(path, errno), vbOKOnly, "");
    }
    return false;
}

void Tape::unlockTape()
{
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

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
    // Callers that hold only the descriptor (tavisto-tool) still see the
    // header as a journal left beside the file will make it.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string path(4096, '\0');
    const ssize_t n = ::readlink(link, path.data(), path.size());
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return readTapeHeaderAt(fd, path);
}

bool Tape::readTapeHeaderAt(int fd, const std::string& path)
{
    headerOnDiskPath_.clear();
    // A journal the open could not apply (a read-only tape) is read through,
    // never written: the header is the one the last write-back meant.
    HeaderJournal journal;
    const bool overlay = !path.empty() && loadHeaderJournal(path, fd, journal) == JournalState::VALID;
    bool ok;
    {
        FdByteSource in(fd, headerOnDisk_, overlay ? &journal : nullptr);
        ok = readTapeHeader(in);
    }
    if (!ok || overlay) {
        headerOnDisk_.clear();
    }
    return ok;
}

bool Tape::rollForwardHeaderJournal(const std::string& path)
{
    const std::string journalPath = headerJournalPath(path);
    struct stat st{};
    if (::lstat(journalPath.c_str(), &st) != 0) {
        return true;
    }
    const int fd = openRegularFile(path, O_RDWR);
    if (fd < 0) {
        port_.myMsgBox(cannotOpenText(path, errno), vbOKOnly | vbExclamation, "");
        return false;
    }
    HeaderJournal journal;
    const JournalState state = loadHeaderJournal(path, fd, journal);
    if (state == JournalState::VALID && !applyHeaderJournal(fd, journal)) {
        // The journal stays for the next try; the header may be half written.
        const int err = errno;
        ::close(fd);
        port_.systemMsgBox("ファイル " + path + " に書き込めません。\r\n(" + std::strerror(err) + ")", vbOKOnly, "");
        return false;
    }
    ::close(fd);
    // Applied, or never begun on the tape (incomplete), or not this tape's.
    removeHeaderJournal(journalPath);
    return true;
}

bool Tape::stopHeaderWrite(HeaderWriteStep step, std::size_t k, int fd)
{
    if (!stopHeaderWriteAt || !stopHeaderWriteAt(step, k)) {
        return false;
    }
    ::close(fd);
    headerOnDisk_.clear();
    return true;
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
    static const std::vector<std::uint8_t> nothing;
    HeaderJournal journal;
    journal.pages = changedPages(bytes, known ? headerOnDisk_ : nothing);
    headerOnDisk_.clear();
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0;
    // A file with bytes in it has a header to lose; a new one has none.
    bool journaled = ok && st.st_size > 0 && !journal.pages.empty();
    const std::string journalPath = headerJournalPath(path);
    std::string failedPath = path;
    if (journaled) {
        // The length the journal names must be the one the disk keeps.
        ok = ::fdatasync(fd) == 0 || errno == EINVAL;
        journal.tapeSize = static_cast<std::uint64_t>(st.st_size);
        journal.headerLength = bytes.size();
        journal.keptCrc = crcOutsidePages(bytes.data(), bytes.size(), journal.pages);
        if (ok && !writeHeaderJournal(journalPath, journal)) {
            if (errno == ENOSPC || errno == EDQUOT) {
                // A full disk is where recording ends and the header matters
                // most; the in-place write needs no room, so it goes ahead
                // as it always did, only without the journal.
                journaled = false;
            } else {
                ok = false;
                failedPath = journalPath;
            }
        }
        if (ok && journaled && stopHeaderWrite(HeaderWriteStep::JOURNAL_WRITTEN, 0, fd)) {
            return false;
        }
    }
    for (std::size_t i = 0; ok && i < journal.pages.size(); ++i) {
        const HeaderPage& p = journal.pages[i];
        ok = writeAllAt(fd, p.bytes.data(), p.bytes.size(), static_cast<std::int64_t>(p.offset));
        if (ok && stopHeaderWrite(HeaderWriteStep::PAGES_WRITTEN, i + 1, fd)) {
            return false;
        }
    }
    if (ok && ::fdatasync(fd) != 0 && errno != EINVAL) {
        ok = false;
    }
    if (ok && journaled) {
        if (stopHeaderWrite(HeaderWriteStep::TAPE_SYNCED, 0, fd)) {
            return false;
        }
        removeHeaderJournal(journalPath);
    }
    const int err = errno;
    ::close(fd);
    if (!ok) {
        port_.systemMsgBox("ファイル " + failedPath + " に書き込めません。\r\n(" + std::strerror(err) + ")", vbOKOnly, "");
        return false;
    }
    cache.refreshCachedBytes(0, bytes.data(), bytes.size());
    headerOnDisk_.swap(bytes);
    headerOnDiskPath_ = path;
    return true;
}

bool Tape::removeOldTape(const std::string& path)
{
    if (port_.myMsgBox("既にファイルが存在します。これを削除してもいいですか？", vbYesNo | vbExclamation | vbDefaultButton2,
                       "テープファイルの新規作成") != vbYes) {
        return false;
    }
    // A tape another program is writing is not pulled from under it.
    const int held = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (held >= 0) {
        const bool free = lockTape(held, path);
        ::close(held);
        if (!free) {
            return false;
        }
    }
    if (!deleteFile(path, port_)) {
        port_.myMsgBox("ファイル " + path + " が削除出来ません。", vbOKOnly | vbExclamation, "");
        return false;
    }
    return true;
}

int Tape::writeNewTapeFile(const std::string& path)
{
    // Built beside its place under a name of its own and renamed into place
    // whole: a crash or a full disk leaves the old state, never an empty tape.
    const std::string temp = path + "." + std::to_string(::getpid()) + ".new";
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        port_.systemMsgBox(cannotOpenText(path, errno), vbOKOnly, "");
        return -1;
    }
    const auto fail = [&](const std::string& message) {
        if (!message.empty()) {
            port_.systemMsgBox(message, vbOKOnly, "");
        }
        ::close(fd);
        ::unlink(temp.c_str());
        headerOnDisk_.clear();
        headerOnDiskPath_.clear();
        return -1;
    };
    if (!lockTape(fd, path) || !writeTapeHeader(temp)) {
        return fail("");
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        return fail(cannotOpenText(path, errno));
    }
    const double missing = dataOffset - static_cast<double>(st.st_size);
    if (missing > 0) {
        const std::vector<char> blanks(static_cast<std::size_t>(missing), ' ');
        if (!writeAllAt(fd, blanks.data(), blanks.size(), st.st_size) || ::fdatasync(fd) != 0) {
            return fail("ファイル " + path + " に書き込めません。\r\n(" + std::strerror(errno) + ")");
        }
    } else {
        port_.myMsgBox("バグ：newTapeFile:writeBytes=" + std::to_string(static_cast<long long>(missing)), vbOKOnly, "");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return fail("ファイル " + path + " に書き込めません。\r\n(" + std::strerror(errno) + ")");
    }
    syncFolderOf(path);
    return fd;
}

bool Tape::newTapeFile(const std::string& path)
{
    if (fileOpened) {
        closeTapeFile();
    }
    if (fileExists(path) && !removeOldTape(path)) {
        return false;
    }
    // A journal left by a tape of this name that is gone must not be laid
    // over the new one.
    removeHeaderJournal(headerJournalPath(path));
    initTapeInMemory();
    tapeFileReadOnly = false;
    const std::string formatDamage = findWaveFormatDamage(format);
    if (!formatDamage.empty()) {
        port_.myMsgBox("録音形式が使えません。\r\n(" + formatDamage + ")", vbOKOnly | vbExclamation, "");
        return false;
    }
    const int fd = writeNewTapeFile(path);
    if (fd < 0) {
        return false;
    }
    headerOnDiskPath_ = path;
    unlockTape();
    lockFd_ = fd;
    nextAutoNameNumber = 1;
    if (!openTapeSession(path)) {
        unlockTape();
        return false;
    }
    return true;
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
    // Opened without waiting, so a FIFO in the tape's place is refused
    // instead of hanging the program; the lock comes before anything is
    // read or repaired, so a second writer changes nothing.
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0) {
        port_.myMsgBox(cannotOpenText(path, errno), vbOKOnly | vbExclamation, "");
        return false;
    }
    const bool writing = !openReadOnly && !isReadOnlyFile(path);
    if (writing && !lockTape(fd, path)) {
        ::close(fd);
        return false;
    }
    const auto fail = [&] {
        ::close(fd);
        initTapeInMemory();
        return false;
    };
    // A write-back that a power cut broke off is finished before the header
    // is read; a read-only tape reads through its journal instead.
    if (writing && !rollForwardHeaderJournal(path)) {
        return fail();
    }
    if (!readTapeHeaderAt(fd, path)) {
        return fail();
    }
    headerOnDiskPath_ = path;
    struct stat st{};
    const double fileLength = ::fstat(fd, &st) == 0 ? static_cast<double>(st.st_size) : 0;
    recoverAfterCrash(fileLength);
    // Audio the header counts beyond the end of the file is gone; recording
    // on would leave a hole of zeros in the middle of the tape.
    for (const int b : blocksPastEnd(*this, fileLength)) {
        const TapeBlock& k = blocks[b];
        port_.myMsgBox(std::string(TAPE_DAMAGED) + "\r\n(ブロック " + std::to_string(b) + " の音声 " +
                           std::to_string(static_cast<long long>(k.fileOffset + k.used)) + " バイトまでがファイルの長さ " +
                           std::to_string(static_cast<long long>(fileLength)) + " バイトを越えています)",
                       vbOKOnly | vbExclamation, "");
        if (writing) {
            return fail();
        }
        break;
    }
    if (writing) {
        unlockTape();
        lockFd_ = fd;
    } else {
        ::close(fd);
    }
    nextAutoNameNumber = 1;
    owner_.formatChanged();
    if (!openTapeSession(path)) {
        unlockTape();
        return false;
    }
    return true;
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
            // write is audio up to the last non-zero byte (the file grows a
            // cache block at a time, and bytes past the audio are zeros).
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
    tapeFileReadOnly = openReadOnly || (fileExists(path) && isReadOnlyFile(path));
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
    unlockTape();
    fileOpened = false;
    initTapeInMemory();
    owner_.tapeClosed();
}

bool Tape::writeBackHeader()
{
    // Audio first, then the header that counts it.
    bool ok = cache.flushAllCash() && cache.syncData();
    ok = writeTapeHeader(tapeFname) && ok;
    if (ok) {
        uncountedAppendBytes_ = 0;
        headerFollowsAppend_ = true;
    }
    // A failed write keeps the header marked, so the next write-back or the
    // close tries again instead of dropping the markers since the last one.
    headerIsModified = !ok;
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
