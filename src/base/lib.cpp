/*
 * Implements the string, path and file helpers declared in lib.h. Most are pure string rules; the
 * file functions call POSIX directly and report failure through errno or a false result. The
 * documents folder comes from the XDG user-dirs file when it names an absolute path, else from
 * HOME.
 */
#include "base/lib.h"

#include "base/ansiText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tavisto {

std::string cutAtNul(const std::string& s)
{
    const auto at = s.find('\0');
    return at == std::string::npos ? s : s.substr(0, at);
}

std::string padWithNul(const std::string& s, std::size_t n)
{
    // substr keeps at most n bytes and resize fills the rest with NUL: ("ab", 4) gives "ab\0\0";
    // ("abcdef", 4) gives "abcd".
    std::string out = s.substr(0, n);
    out.resize(n, '\0');
    return out;
}

std::string trimTrailingBreaks(const std::string& s)
{
    std::size_t end = s.size();
    // Breaks go first, then blanks, and no second pass follows: "a \r\n" becomes "a", while "a\n "
    // loses only the blank and keeps "a\n".
    while (end > 0 && (s[end - 1] == '\r' || s[end - 1] == '\n')) {
        --end;
    }
    while (end > 0 && s[end - 1] == ' ') {
        --end;
    }
    return s.substr(0, end);
}

std::string replaceControlCharacters(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Each C0 or DEL byte becomes one blank; tab is below 0x20 and goes too. Bytes of 0x80 and
        // above that do not start a C1 character are copied unchanged.
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            out += ' ';  // U+0080 to U+009F
            // A C1 character is the two bytes C2 80..9F in UTF-8, so skipping the second byte
            // makes the pair a single blank.
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

std::string cutToAnsiBytes(const std::string& s, std::size_t n)
{
    return ansiBytePrefix(s, n);
}

std::string formatNo3(long long n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%03lld", n);
    return buffer;
}

std::string formatPowerOfTwo(int e)
{
    // 1LL << e fits a signed 64-bit value only for 0..62, so other exponents are never shifted: a
    // negative one prints "0", a larger one prints e itself.
    if (e < 0 || e > 62) {
        return std::to_string(e < 0 ? 0 : e);
    }
    const long long v = 1LL << e;
    if (v < 1024) {
        return std::to_string(v);
    }
    // Integer division picks the unit: e = 15 gives 32768, and 32768 / 1024 = 32 gives "32K"; e =
    // 20 gives 1048576 / 1024 = 1024, not below 1024, so "1M".
    if (v / 1024 < 1024) {
        return std::to_string(v / 1024) + "K";
    }
    return std::to_string(v / 1048576) + "M";
}

std::string fourCCText(std::uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return out;
}

bool isDriveRoot(const std::string& p)
{
    // Any first character is accepted before ":\", so "1:\" counts as well.
    return p == "/" || (p.size() == 3 && p.compare(1, 2, ":\\") == 0);
}

bool fileExists(const std::string& p)
{
    struct stat st{};
    // stat follows symbolic links, so a link whose target is gone reads as missing.
    return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

int openRegularFile(const std::string& p, int flags, int mode)
{
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO; it is added whatever the caller
    // passed.
    const int fd = ::open(p.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat fails, st stays zeroed, so S_ISDIR is false and the error is EINVAL. errno is
        // set after close because close may change it.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    // Blocking is restored only when the caller did not ask for O_NONBLOCK itself.
    if ((flags & O_NONBLOCK) == 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

std::string cannotOpenText(const std::string& p, int errorNumber)
{
    // EINVAL is the code openRegularFile gives for what is not a regular file, so it gets its own
    // text; other codes use the system description.
    const std::string reason = errorNumber == EINVAL ? "通常のファイルではありません" : std::strerror(errorNumber);
    return "ファイル " + p + " が開けません。\r\n(" + reason + ")";
}

bool isReadOnlyFile(const std::string& p)
{
    struct stat st{};
    if (p.empty() || ::stat(p.c_str(), &st) != 0) {
        return false;
    }
    // root passes access(W_OK) whatever the bits say, so the bits decide too.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(p.c_str(), W_OK) != 0;
}

bool deleteFile(const std::string& p, MessagePort& port)
{
    if (::unlink(p.c_str()) == 0) {
        return true;
    }
    // errno is read right after unlink, before any other call can overwrite it.
    port.myMsgBox("DeleteFileでエラー。GetLastError()=" + systemErrorText(errno), vbOKOnly, "");
    return false;
}

std::string getPathRoot(const std::string& p)
{
    if (p.compare(0, 2, "\\\\") == 0) {
        const auto i = p.find('\\', 2);
        if (i != std::string::npos) {
            const auto next = p.find('\\', i + 1);
            // "\\server\share\dir" gives "\\server\share": i is the backslash after the server
            // name, next the one after the share.
            return next != std::string::npos ? p.substr(0, next) : p.substr(0, i);
        }
        return p.substr(0, 3);
    }
    if (!p.empty() && p[0] == '/') {
        return "/";
    }
    // substr clamps, so a path shorter than three characters comes back whole.
    return p.substr(0, 3);
}

namespace {

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs, with $HOME expanded.
std::string xdgDocumentsFromUserDirs()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset.
    const std::string config = (configHome && *configHome) ? configHome : homeFolder() + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        // Only lines that begin exactly with the key match; lines with leading blanks or a leading
        // "#" never do. The first absolute value wins, and relative values are passed over.
        if (line.compare(0, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // Only a leading "$HOME" is expanded: "$HOME/Docs" becomes HOME followed by "/Docs".
        if (value.compare(0, 5, "$HOME") == 0) {
            value = homeFolder() + value.substr(5);
        }
        if (!value.empty() && value[0] == '/') {
            return value;
        }
    }
    return {};
}

}  // namespace

std::string getMyDocumentsFolder()
{
    std::string folder = xdgDocumentsFromUserDirs();
    if (folder.empty()) {
        folder = homeFolder() + "/Documents";
    }
    // Trailing slashes go, but a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string systemErrorText(int errorNumber)
{
    return std::to_string(errorNumber) + " " + std::strerror(errorNumber);
}

bool makeFolders(const std::string& folder)
{
    if (folder.empty()) {
        return false;
    }
    std::string partial;
    std::size_t at = 0;
    while (at != std::string::npos) {
        // Each pass ends the prefix at the next slash, and npos takes the whole path: "/a/b" tries
        // "/a", then "/a/b". Failed mkdir calls, such as for folders that already exist, are
        // ignored; only the final stat decides the result.
        at = folder.find('/', at + 1);
        partial = folder.substr(0, at);
        if (!partial.empty()) {
            ::mkdir(partial.c_str(), 0755);
        }
    }
    struct stat st{};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string absolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[4096];
    // When getcwd fails, for instance because the directory name exceeds the buffer, the path
    // comes back unchanged.
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // "/a" gives "/", "a/b" gives "a", and "a" gives "".
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace tavisto
