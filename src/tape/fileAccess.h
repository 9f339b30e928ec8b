#pragma once
// Unbuffered, sector-aligned access to a tape's file through the tape's own
// cache: two read slots and two write-back slots of one cache block each.
// Cache block i covers the file bytes i * cacheBlockSize ... and may live only
// in the read and write slot i mod 2. A write slot goes back to the file as
// the whole sectors around the bytes changed since it was last written, and
// through the block's end where that lengthens the file.
// Positions are doubles, turned into 64-bit offsets only at the system call.

#include "base/messagePort.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tavisto {

class FileAccess {
public:
    explicit FileAccess(MessagePort& port);
    ~FileAccess();
    FileAccess(const FileAccess&) = delete;
    FileAccess& operator=(const FileAccess&) = delete;

    // Opens the file (created when missing) for direct I/O, or for ordinary
    // I/O where the file system refuses direct I/O. Reports and returns false
    // on failure.
    bool openHandle(const std::string& path, bool readOnly);
    void closeHandle();
    bool isOpen() const { return fd_ >= 0; }
    bool isDirect() const { return direct_; }
    int handle() const { return fd_; }

    // Makes what was written so far durable; false (reported) on failure.
    bool syncData();

    std::int32_t cacheBlockSize() const { return cacheBlockSize_; }
    bool allocCash(std::int32_t bytesPerSector);
    void freeCash();
    void invalidateCash();
    bool hasCash() const { return slots_[0].read.buffer != nullptr; }

    bool readFromFileRaw(double pos, void* buffer, std::int32_t n);
    bool writeToFileRaw(double pos, const void* buffer, std::int32_t n);
    bool readFromFileWithOwnCash(double pos, void* buffer, std::int32_t n);
    bool writeToFileWithOwnCash(double pos, const void* buffer, std::int32_t n);
    // Writes the sectors of the slot's block changed since it was last written.
    bool flushCash(int slot);
    // Writes the slots changed since they were last written, lowest file
    // position first, so a crash part-way leaves no hole before written bytes.
    bool flushAllCash();

    // Cuts the file at end (after writing the cache back), dropping what lies
    // beyond: the next bytes written there follow straight on. False (reported)
    // on failure.
    bool truncateFile(double end);

    // Copies bytes just written to the file at pos by other means (the header)
    // into every slot that covers them, so no later flush writes older bytes
    // and no read returns them.
    void refreshCachedBytes(double pos, const void* bytes, std::size_t n);

    // Reserves disk room up to file byte end (rounded up to a cache block)
    // without changing the file's length, so audio taken into the cache can
    // always be written back. False when the disk is full; true where the
    // file system cannot reserve room.
    bool reserveFileSpace(double end);
    double reservedEnd() const { return reservedEnd_; }

    // End of the audio in the file; reads at or after it are skipped.
    std::function<double()> audioEnd;

    // Block numbers held by a slot (-1 empty), for tests.
    std::int64_t readSlotBlock(int c) const { return slots_[c].read.blockNumber; }
    std::int64_t writeSlotBlock(int c) const { return slots_[c].write.blockNumber; }

private:
    struct Slot {
        std::int64_t blockNumber = -1;
        unsigned char* buffer = nullptr;
        // Write slots: the bytes changed since last written, dirtyFrom <= b < dirtyTo.
        std::int32_t dirtyFrom = 0;
        std::int32_t dirtyTo = 0;
        // Read slots: loaded past the audio's end where the file still holds
        // bytes, which the slot shows as zeros.
        bool hidesFileBytes = false;
        bool dirty() const { return dirtyFrom < dirtyTo; }
        void markDirty(std::int32_t from, std::int32_t to);
    };
    struct SlotPair {
        Slot read;
        Slot write;
    };

    bool loadBlock(std::int64_t i, unsigned char* buffer, bool& hidesFileBytes);
    bool dropDirectIo();

    MessagePort& port_;
    int fd_ = -1;
    bool direct_ = false;
    bool canReserve_ = true;
    double reservedEnd_ = 0;
    // The file's length as this handle found and left it; it decides only
    // how much a write-back writes, never what.
    double fileEnd_ = 0;
    std::int32_t cacheBlockSize_ = 131072;
    std::int32_t bytesPerSector_ = 512;
    SlotPair slots_[2];
};

// Sector size for the tape file at path: the file system's direct-I/O
// alignment, else the device's logical sector size, else 512; 512 for a
// "\\" network path. 0 (reported) when path is not absolute or cannot be examined.
std::int32_t getBytesPerSector(const std::string& path, MessagePort& port);

// Bytes free to this user on the volume holding path; 0 (reported) on failure.
double getDiskFreeBytes(const std::string& path, MessagePort& port);

// Whether the volume holding path is a FAT file system, where a file ends at 4 GiB.
bool isFatVolume(const std::string& path);

}  // namespace tavisto
