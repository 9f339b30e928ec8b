#include "edit/readableFile.h"

#include "base/lib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tavisto {

int openReadableFile(const std::string& path, MessagePort& port, std::uint64_t& size)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        port.myMsgBox("ファイル " + path + " が存在しません", vbOKOnly, "");
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    std::string why;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = systemErrorText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = systemErrorText(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        why = "通常のファイルではありません";
    }
    if (!why.empty()) {
        if (fd >= 0) {
            ::close(fd);
        }
        port.myMsgBox("ファイルが開けません。" + path + " " + why, vbOKOnly, "");
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

bool readWholeFile(const std::string& path, MessagePort& port, std::string& bytes)
{
    std::uint64_t size = 0;
    const int fd = openReadableFile(path, port, size);
    if (fd < 0) {
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            port.myMsgBox("ファイルが読めません。" + path + " " + systemErrorText(err), vbOKOnly, "");
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace tavisto
