#pragma once
// The fuzzer's bytes as a whole file, for readers that take a path. One file
// per process, rewritten for every input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tavisto::test {

// The path of the file now holding data, or "" when it could not be written.
inline std::string fuzzInputFile(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        char name[] = "/tmp/tavisto-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) {
            ::close(fd);
        }
        return std::string(name);
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return {};
    }
    const bool written = std::fwrite(data, 1, size, f) == size;
    return (std::fclose(f) == 0 && written) ? path : std::string();
}

}  // namespace tavisto::test
