#pragma once
// Small string, path and file rules that the tape format, comments and
// displays rely on. Strings are UTF-8 unless a function says otherwise.

#include "base/messagePort.h"

#include <cstdint>
#include <string>

namespace tavisto {

// Bytes before the first NUL; s itself when there is none.
std::string cutAtNul(const std::string& s);

// s followed by NUL bytes up to n bytes; cut to n bytes when longer. Used on
// fixed fields in their stored (ANSI) form, where a character is a byte.
std::string padWithNul(const std::string& s, std::size_t n);

// Trailing CR and LF go, then trailing blanks: a blank before a final line
// break goes, a line break before a final blank stays.
std::string trimTrailingBreaks(const std::string& s);

// Control characters (C0 with tab, DEL, C1) become blanks: a name holding
// one would break the lines and columns of song lists, make file names with
// line breaks, or drive the terminal it is printed on.
std::string replaceControlCharacters(const std::string& utf8);

// The longest prefix whose CP932 form takes at most n bytes (a double-byte
// character counts 2 and is never split).
std::string cutToAnsiBytes(const std::string& s, std::size_t n);

// At least three digits: 1 -> "001", 1000 -> "1000".
std::string formatNo3(long long n);

// 2^e in the units people read: 512, 32K, 1M.
std::string formatPowerOfTwo(int e);

// Four characters from the bytes of v, lowest byte first (RIFF chunk ids).
std::string fourCCText(std::uint32_t v);

// "/" on this system; "X:\" kept for paths typed in the other form.
bool isDriveRoot(const std::string& p);

bool fileExists(const std::string& p);

// Opens p (open(2) flags, O_CLOEXEC added) without waiting on a FIFO or a
// device, and only when it is a regular file; the descriptor then blocks as
// usual. -1 with errno set on failure, EINVAL for what is not a regular file.
int openRegularFile(const std::string& p, int flags, int mode = 0666);

// "ファイル p が開けません。" with the reason, for a failure of openRegularFile.
std::string cannotOpenText(const std::string& p, int errorNumber);

// True when nobody may write the file (no write bit) or this process may not;
// false when the file cannot be examined.
bool isReadOnlyFile(const std::string& p);

// Removes the file. On failure shows "DeleteFileでエラー。GetLastError()=" with
// the error number and its description, and returns false.
bool deleteFile(const std::string& p, MessagePort& port);

// "\\server\share" for a network path, "/" for a POSIX path, else the first
// three characters ("C:\").
std::string getPathRoot(const std::string& p);

// The user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents).
std::string getMyDocumentsFolder();

// The error number followed by the system's description, for the messages that
// name a failing call ("... GetLastError() = 28 No space left on device").
std::string systemErrorText(int errorNumber);

// Creates the folder and its parents; true when it exists afterwards.
bool makeFolders(const std::string& folder);

// A path that is not absolute taken from the current directory, as a user
// typing a name in a shell means it.
std::string absolutePath(const std::string& path);

// The folder part of a path ("" for a bare name).
std::string folderOf(const std::string& path);

}  // namespace tavisto
