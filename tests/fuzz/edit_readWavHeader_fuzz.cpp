// Feeds arbitrary bytes to the WAV header reader as a file. Whatever it
// accepts must name whole frames of a tape format inside the file.
#include "edit/wavHeader.h"
#include "fuzzInputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = tavisto::test::fuzzInputFile(data, size);
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return 0;
    }
    tavisto::WavHeader header;
    std::string message;
    const bool ok = tavisto::readWavHeader(fd, size, header, message);
    ::close(fd);
    if (!ok) {
        if (message.empty()) {
            std::abort();
        }
        return 0;
    }
    const auto align = static_cast<std::uint64_t>(header.format.nBlockAlign);
    if (!tavisto::isTapeFormat(header.format) || header.dataLength == 0 || align == 0 ||
        header.dataLength % align != 0 || header.dataOffset + header.dataLength > size ||
        (header.dataLength > header.declaredLength && !header.truncated)) {
        std::abort();
    }
    return 0;
}
