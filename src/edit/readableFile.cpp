/*
 * Opens a named file read-only for the caller and tells every refusal through the port: a missing
 * file, a failed open, a directory or anything not a regular file all give -1.
 */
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
    // Only ENOENT gets the not-found message; any other stat failure falls through to open.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        port.myMsgBox("ファイル " + path + " が存在しません", vbOKOnly, "");
        return -1;
    }
    // O_NONBLOCK keeps a FIFO from waiting for a writer.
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

}  // namespace tavisto
