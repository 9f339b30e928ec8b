#pragma once
// A file an export writes: the bytes go into a hidden file beside the final
// name, which takes the final name only once it is complete. A cancel, a
// failure or a crash so never leaves a half-written file under the name, and
// an existing file of that name is replaced only by a complete one.

#include <cstddef>
#include <string>

namespace tavisto {

// A hidden name beside path, unique in this process, for a file that takes
// path's name once it is complete (for writers that open the file themselves).
std::string temporaryBeside(const std::string& path);

// Makes a finished file and its name in its folder durable; false with errno
// set. An export calls it before the tape may forget the song the file holds.
bool syncFileAndFolder(const std::string& path);

// Removes from folder the hidden files temporaryBeside named for processes
// that no longer run (an export killed half way); files of running processes
// and every other name are left alone.
void removeLeftoverTemporaries(const std::string& folder);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // discards what was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with errno set when the folder takes no new file.
    bool create(const std::string& path);
    // False with errno set unless all n bytes were written.
    bool write(const void* data, std::size_t n);
    // Appends n bytes of the file open as inFd from offset on, copied by the
    // kernel (no trip through user memory; a reflink where the file system
    // shares extents); falls back to reading and writing where the kernel
    // cannot copy between the two files. False with errno set unless all n
    // bytes were appended (errno 0: the input ended first); inputFailed then
    // tells whether reading (rather than writing) failed.
    bool copyFrom(int inFd, unsigned long long offset, std::size_t n, bool& inputFailed);
    // Bytes written so far.
    unsigned long long size() const { return size_; }
    // Closes and gives the file its final name; false with errno set on failure
    // (the partial file is then gone).
    bool commit();
    // Closes and removes the partial file.
    void discard();

private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    unsigned long long size_ = 0;
};

}  // namespace tavisto
