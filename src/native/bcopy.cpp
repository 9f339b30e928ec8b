// No libc headers here: <cstring> would declare the C library's bcopy with
// another length type.
#include "native/bcopy.h"

void bcopy(const void* src, void* dst, int32_t len)
{
    if (!src || !dst || len <= 0) {
        return;
    }
    __builtin_memmove(dst, src, static_cast<unsigned long>(len));
}
