/*
 * Reads and writes 32-, 16- and 8-bit integers at any address. The wider sizes go through memcpy,
 * so no alignment is needed.
 */
#include "native/memoryAccess.h"

#include <cstring>

// memcpy keeps unaligned addresses defined; it compiles to a plain load/store.

int32_t peekL(const void* address)
{
    int32_t v;
    std::memcpy(&v, address, sizeof v);
    return v;
}

int16_t peekW(const void* address)
{
    int16_t v;
    std::memcpy(&v, address, sizeof v);
    return v;
}

uint8_t peekB(const void* address)
{
    return *static_cast<const uint8_t*>(address);
}

void pokeL(void* address, int32_t value)
{
    std::memcpy(address, &value, sizeof value);
}

void pokeW(void* address, int32_t value)
{
    // Keeps only the low 16 bits, so 70000 is stored as 4464.
    const auto v = static_cast<int16_t>(value);
    std::memcpy(address, &v, sizeof v);
}

void pokeB(void* address, int32_t value)
{
    *static_cast<uint8_t*>(address) = static_cast<uint8_t>(value);
}
