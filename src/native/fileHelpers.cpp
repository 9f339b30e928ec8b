/*
 * Bridges a free-space routine that reports 64-bit counts to callers that take doubles, rebuilding
 * each count from its two 32-bit halves.
 */
#include "native/fileHelpers.h"

#include <cerrno>

namespace {

double toDouble(uint64_t v)
{
    // low + high * 2^32, both halves unsigned: exact up to 2^53 bytes.
    return static_cast<double>(static_cast<uint32_t>(v)) +
           static_cast<double>(static_cast<uint32_t>(v >> 32)) * 4294967296.0;
}

}  // namespace

int32_t callGetDiskFreeSpaceEx(DiskFreeSpaceRoutine routine, const char* rootPath, double* freeToCaller,
                               double* totalBytes, double* totalFree)
{
    // These start at 0, so a routine that fails without filling them still gives zeros.
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t c = 0;
    // Without a routine, the outputs are left as they are and the call fails like the routine
    // would, with errno set.
    if (!routine) {
        errno = EINVAL;
        return 0;
    }
    const int32_t result = routine(rootPath, &a, &b, &c);
    if (freeToCaller) {
        *freeToCaller = toDouble(a);
    }
    if (totalBytes) {
        *totalBytes = toDouble(b);
    }
    if (totalFree) {
        *totalFree = toDouble(c);
    }
    return result;
}
