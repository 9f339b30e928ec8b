/*
 * Implements TempDir and two whole-file helpers. The constructor makes a uniquely named folder
 * under TMPDIR, or under /tmp when TMPDIR is unset or empty, and throws if that fails. The
 * destructor removes the folder recursively and ignores errors. readFile and writeFile read and
 * replace a file's bytes in binary mode.
 */
#include "support/tempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tavisto::test {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavisto-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the real folder name.
    if (!::mkdtemp(&pattern[0])) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Owner rights are restored first, so a test that took them away from the folder does not stop
    // its removal.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tavisto::test
