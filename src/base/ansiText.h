#pragma once
// The one place where text crosses between UTF-8 (everything in memory, the
// settings file, text files) and the ANSI code page of tape files (CP932).

#include <cstddef>
#include <string>

namespace tavisto {

// UTF-8 to CP932. A character CP932 cannot hold, or a malformed UTF-8 byte,
// becomes "?" so the result always fits the byte count ansiByteLength gives.
std::string toAnsi(const std::string& utf8);

// CP932 to UTF-8. A byte sequence that is not CP932 becomes "?".
std::string fromAnsi(const std::string& ansi);

// Bytes the text takes in CP932: 2 for a double-byte character, 1 otherwise.
std::size_t ansiByteLength(const std::string& utf8);

// The longest prefix of utf8 whose CP932 form takes at most maxBytes bytes;
// a character is never split.
std::string ansiBytePrefix(const std::string& utf8, std::size_t maxBytes);

bool isValidUtf8(const std::string& bytes);

// Text read from a file of the user's: UTF-8 (a BOM is dropped), or CP932 when
// the bytes are not valid UTF-8 (files made on older systems).
std::string decodeTextFile(const std::string& bytes);

}  // namespace tavisto
