#pragma once
/* bcopy of libtavisto.so: memory copy for callers that hold raw addresses.
   Declared apart from the other helpers because it shares its name with the C
   library's routine; include it only where <strings.h> is not seen. */

#include "native/export.h"

#include <stdint.h>

/* Copies len bytes from src to dst (overlap allowed); nothing when src is
   null or len is not positive. The source comes first. */
TAVISTO_API void bcopy(const void* src, void* dst, int32_t len);
