/*
 * Writes exports through a hidden temporary file in the target folder and moves it under the final
 * name only on commit. create opens the temporary exclusively, write and copyFrom append to it
 * while counting size_, and commit closes and renames it. discard, which the destructor and a
 * second create also run, closes and unlinks it. Temporary names carry the process id, so
 * removeLeftoverTemporaries can later delete those of processes that died.
 */
#include "edit/outputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tavisto {

namespace {

// Atomic, so two temporaries made at once by threads of one process never get the same serial.
std::atomic<unsigned> serial{0};

}  // namespace

std::string temporaryBeside(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char tag[48];
    // For "/music/a.mp3" in process 1234 with serial 0, the result is "/music/.a.mp3.1234.0.part".
    std::snprintf(tag, sizeof tag, ".%ld.%u.part", static_cast<long>(::getpid()), serial.fetch_add(1));
    // Long names are cut so the temporary name stays within NAME_MAX.
    return folder + "." + name.substr(0, 200) + tag;
}

namespace {

bool syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        return false;
    }
    // errno from fsync is kept across close, so the caller sees why the sync failed.
    const bool ok = ::fsync(fd) == 0;
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

// The process id in a name of the form ".NAME.PID.N.part", or 0.
long temporaryOwner(const std::string& name)
{
    static const std::string suffix = ".part";
    if (name.size() < suffix.size() + 6 || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    std::size_t end = name.size() - suffix.size();
    long fields[2] = {0, 0};
    // Reads the two digit runs backwards from the suffix. For ".a.mp3.1234.0.part" the first pass
    // takes 0 (the serial) and the second takes 1234 (the pid). A run that is empty, longer than
    // nine digits or not preceded by a dot rejects the name.
    for (long& field : fields) {
        std::size_t start = end;
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
            --start;
        }
        if (start == end || start < 2 || name[start - 1] != '.' || end - start > 9) {
            return 0;
        }
        field = std::strtol(name.substr(start, end - start).c_str(), nullptr, 10);
        end = start - 1;
    }
    return end > 1 ? fields[1] : 0;  // a NAME of at least one character before it
}

}  // namespace

bool syncFileAndFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // The folder is opened with O_DIRECTORY and fsynced, so the directory entry holding the file's
    // name is made durable too.
    return syncPath(path, 0) && syncPath(folder, O_DIRECTORY);
}

void removeLeftoverTemporaries(const std::string& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d) {
        return;
    }
    const long self = static_cast<long>(::getpid());
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const long pid = temporaryOwner(name);
        // EPERM: the process runs under another user, so it is alive.
        if (pid <= 0 || pid == self || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat st{};
        const std::string full = prefix + name;
        // lstat does not follow a symbolic link that has a matching name, and only regular files
        // are unlinked.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::unlink(full.c_str());
        }
    }
    ::closedir(d);
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::create(const std::string& path)
{
    discard();
    path_ = path;
    temporary_ = temporaryBeside(path);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    size_ = 0;
    return fd_ >= 0;
}

bool OutputFile::write(const void* data, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t r = ::write(fd_, p, n);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            if (r == 0) {
                // A write that takes zero bytes is reported as a full disk, so the caller still
                // gets a nonzero errno.
                errno = ENOSPC;
            }
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
        size_ += static_cast<unsigned long long>(r);
    }
    return true;
}

bool OutputFile::copyFrom(int inFd, unsigned long long offset, std::size_t n, bool& inputFailed)
{
    inputFailed = false;
    auto in = static_cast<off_t>(offset);
    bool kernelCopies = true;
    std::vector<unsigned char> buffer;
    while (n > 0) {
        if (kernelCopies) {
            // With a null output offset the kernel appends at fd_'s own position, while in tracks
            // the input offset.
            const ssize_t r = ::copy_file_range(inFd, &in, fd_, nullptr, n, 0);
            if (r > 0) {
                n -= static_cast<std::size_t>(r);
                size_ += static_cast<unsigned long long>(r);
                continue;
            }
            if (r == 0) {
                // Zero means the input ended before n bytes; errno 0 together with inputFailed
                // marks that case.
                errno = 0;
                inputFailed = true;
                return false;
            }
            if (errno == EINTR) {
                continue;
            }
            // Across file systems on older kernels, or a file system without
            // the call: the same bytes through a buffer.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
                // Lack of space, quota or file-size limits are charged to the output; any other
                // error is charged to the input.
                inputFailed = errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
                return false;
            }
            kernelCopies = false;
            buffer.resize(std::min<std::size_t>(n, 1u << 20));
        }
        const std::size_t k = std::min(n, buffer.size());
        // pread with the tracked offset leaves inFd's own file position untouched, just as
        // copy_file_range with &in does.
        const ssize_t r = ::pread(inFd, buffer.data(), k, in);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            if (r == 0) {
                errno = 0;
            }
            inputFailed = true;
            return false;
        }
        if (!write(buffer.data(), static_cast<std::size_t>(r))) {
            return false;
        }
        in += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool OutputFile::commit()
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const int fd = fd_;
    // fd_ is cleared before close, so a later discard never closes the descriptor a second time,
    // even when close fails.
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        errno = e;
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace tavisto
