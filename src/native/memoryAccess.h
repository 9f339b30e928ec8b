#pragma once
// Raw reads and writes of integer fields at an address, for callers that
// reach into records by address. The address needs no alignment.

#include "native/export.h"

#include <stdint.h>

TAVISTO_API int32_t peekL(const void* address);
TAVISTO_API int16_t peekW(const void* address);
TAVISTO_API uint8_t peekB(const void* address);
// Store the low 32, 16 or 8 bits of the value.
TAVISTO_API void pokeL(void* address, int32_t value);
TAVISTO_API void pokeW(void* address, int32_t value);
TAVISTO_API void pokeB(void* address, int32_t value);
