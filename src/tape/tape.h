#pragma once
// One window's tape: the header tables in memory, the file with its cache,
// the block lists with the append run, and the tape-order read cursors. The
// deck of a window owns one; a tape without a file open holds an empty tape
// of the NewTape limits.
//
// The file operations live in tape.cpp, the block table and append run in
// tapeBlocks.cpp, the cursors in tapeCursors.cpp.

#include "base/messagePort.h"
#include "base/settings.h"
#include "tape/fileAccess.h"
#include "tape/newTapeSettings.h"
#include "tape/tapeOwner.h"
#include "tape/tapeRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavisto {

class ByteSource;

// Append runs: 0 live recording; transfers of the editing commands 1 to 4.
enum AppendMode : std::int16_t {
    APPEND_RECORDING = 0,
    APPEND_IMPORT = 1,
    APPEND_TRANSFER = 2,
    APPEND_FADE = 3,
    APPEND_BLANK = 4,
};

// Where a header write-back stands, for the test seam stopHeaderWriteAt.
enum class HeaderWriteStep {
    JOURNAL_WRITTEN,  // the journal is durable, the tape untouched
    PAGES_WRITTEN,    // k page runs of the header are in place, not yet synced
    TAPE_SYNCED,      // the header is durable, the journal not yet removed
};

class Tape : public TapeHeader {
public:
    Tape(MessagePort& port, TapeOwner& owner, const Settings& settings, const NewTapeSettings& newTape);
    ~Tape();
    Tape(const Tape&) = delete;
    Tape& operator=(const Tape&) = delete;

    // --- the file (tape.cpp)
    std::string tapeFname;
    bool fileOpened = false;
    bool tapeFileReadOnly = false;
    bool headerIsModified = false;
    std::int16_t nextAutoNameNumber = 1;
    bool isNtfs = true;  // false on FAT volumes, where the file may not pass 4 GiB
    // Set before openTapeFile by callers that only look (listing songs): the
    // tape is read as a journal and a crash left it, never written, and
    // opened even while another program records into it.
    bool openReadOnly = false;

    // Creates the file (asking before replacing one) and opens it. The file
    // is made beside its place and renamed into it when whole, so a failure
    // never leaves an empty tape behind.
    bool newTapeFile(const std::string& path);
    // Opens a tape, or creates a missing one (asking unless createWithoutAsking).
    // A tape open for writing is locked for as long as it stays open; a tape
    // another program holds so is refused, and nothing of it is changed.
    bool openTapeFile(const std::string& path, bool createWithoutAsking);
    // Stops the deck, writes the cache and the header back, closes.
    void closeTapeFile();
    // Reads the header from fd, which stands at the start of the file, as a
    // journal left beside the file will make it, changing neither. A refused
    // header leaves the tables to be emptied (initTapeInMemory).
    bool readTapeHeader(int fd);
    bool readTapeHeader(ByteSource& in);
    // Writes the header, the pages about to change first into a journal
    // beside the tape, so a power cut leaves the old or the new header. On a
    // full disk, where the journal finds no room, they go in place without it.
    bool writeTapeHeader(const std::string& path);
    // Test seam: asked at each step of a header write (for PAGES_WRITTEN with
    // the count of runs in place); true stops the write there, as a power cut
    // would, leaving the files as they stand.
    std::function<bool(HeaderWriteStep, std::size_t)> stopHeaderWriteAt;
    void initTapeInMemory();
    void computeDataOffset();
    void resizeMarkerTable();
    bool openTapeSession(const std::string& path);
    bool openTapeHandle(const std::string& path);
    static std::string getFileSystemName(const std::string& path);

    // Writes the cache and then the header, both made durable; clears
    // headerIsModified. False when anything failed (reported).
    bool writeBackHeader();
    // Before an automatic power-off: everything to disk, handle reopened.
    bool prepareForPowerOff();

    // --- blocks and the append run (tapeBlocks.cpp)
    std::int16_t recordingBlock = -1;
    double availableBytesInFreeList = 0;
    std::int16_t appendMode = APPEND_RECORDING;
    double appendStartDate = 0;
    double appendedBytes = 0;
    bool diskSpaceLow = false;
    // The window's wave buffer size: room a block keeps back from
    // availableBytesInFreeList. Changing it recounts the sum, so a block
    // leaving freeList later takes out what it put in.
    std::int32_t bufferBytes() const { return bufferBytes_; }
    void setBufferBytes(std::int32_t n);

    double getSpareBytes(int b) const { return blocks[b].size - blocks[b].used; }
    double getAvailableBytes(int b) const;
    std::int16_t getFreeBlockEntry();
    void addToFreeList(int b);
    void removeFromFreeList(int b);
    void recalcAvailableBytesInFreeList();
    std::int16_t splitBlock(int a, double k);
    bool splitTape(double pos, std::int16_t& block1, std::int16_t& block2);
    void deleteBlock(int b);
    bool beginAppend(std::int32_t minBytes, std::int16_t mode);
    bool appendBytes(const void* buffer, std::int32_t n);
    // Told after appendBytes took bytes into the tape, before they are
    // written back: how much audio a crash at that moment may cost is
    // measured against it.
    std::function<void()> appended;
    void finishRecordBlock();
    std::int16_t getNextWritingBlock(std::int32_t n);
    std::int16_t getNextWritingBlockSub(std::int32_t n);
    std::int16_t startWritingInBlock(int b);
    bool canAppend(int b, std::int32_t n, bool& limited);
    double getGrowableBytes(bool& limited);
    // The same from a free-space figure the caller already has.
    double growableBytesOf(double diskFree, bool& limited) const;
    double getTapeLength() const;
    TapeLocation tapePosToBlock(double pos) const;
    double recordingDateAt(double pos) const;
    double roundToNBlockAlign(double pos) const;
    std::int16_t getNumUsedBlocks() const;

    // Stretches of the file an export reads on other threads: until released,
    // no append run writes into them, even after their blocks were freed (as
    // endless recording frees the oldest songs). UI thread.
    struct FileExtent {
        double offset = 0;
        double bytes = 0;
    };
    std::uint64_t holdFileExtents(const std::vector<FileExtent>& extents);
    void releaseHold(std::uint64_t id);
    bool fileRangeHeld(double offset, double bytes) const;
    // Whether any audio of [start, end) of the tape lies in a held stretch,
    // so endless recording can pass over songs being exported.
    bool stretchHeld(double start, double end) const;
    bool hasHolds() const { return !held_.empty(); }

    // --- the cache and cursors (tapeCursors.cpp)
    FileAccess cache;
    std::int32_t getBytesPerSector();
    bool allocCash();
    void freeCash() { cache.freeCash(); }
    bool flushAllCash() { return cache.flushAllCash(); }
    bool readFromFileWithOwnCash(double pos, void* buffer, std::int32_t n);
    bool writeToFileWithOwnCash(double pos, const void* buffer, std::int32_t n);
    bool readCached(double pos, void* buffer, std::int32_t n);
    std::int32_t readFromFile(TapeLocation& cursor, void* buffer, std::int32_t n);
    bool moveCursorForward(TapeLocation& cursor, double n);
    bool moveCursorBackward(TapeLocation& cursor, double n);
    double getDiskFreeBytes();

    MessagePort& port() { return port_; }

private:
    void recoverAfterCrash(double fileLength);
    // Takes the tape's lock on fd; false (reported) when another program has it.
    bool lockTape(int fd, const std::string& path);
    void unlockTape();
    // Asks before an existing file at path is deleted for a new tape; false
    // when the user declines or it cannot go (reported).
    bool removeOldTape(const std::string& path);
    // The new tape's file at path with its header and blank header room, in
    // place whole; its locked descriptor, or -1 (reported).
    int writeNewTapeFile(const std::string& path);
    // A live recording's block, and the room it grows into, recorded on disk
    // before its first audio, so a crash at any point finds what it wrote.
    bool makeRunStartDurable();
    bool readTapeHeaderAt(int fd, const std::string& path);
    bool rollForwardHeaderJournal(const std::string& path);
    bool stopHeaderWrite(HeaderWriteStep step, std::size_t k, int fd);
    double audioEndInFile() const;
    // Whether n bytes may be written into block b's spare room now.
    bool spareHeld(int b, double n) const;
    // The first file offset from `from` on where n bytes touch no hold.
    double firstUnheldRoom(double from, double n) const;

    MessagePort& port_;
    TapeOwner& owner_;
    const Settings& settings_;
    const NewTapeSettings& newTape_;
    std::int32_t bufferBytes_ = 0;
    int lockFd_ = -1;
    double unflushedAppendBytes_ = 0;
    double uncountedAppendBytes_ = 0;  // appended since the header was last written
    bool headerFollowsAppend_ = true;
    // The header bytes the file holds, as last read or written, so a write-back
    // touches only the pages that changed; empty when not known.
    std::vector<std::uint8_t> headerOnDisk_;
    std::string headerOnDiskPath_;
    std::vector<std::uint8_t> headerScratch_;
    struct Hold {
        std::uint64_t id;
        FileExtent extent;
    };
    std::vector<Hold> held_;
    std::uint64_t nextHold_ = 1;
};

}  // namespace tavisto
