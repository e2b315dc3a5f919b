/*
 * Computes the size in 64 bits: count 0xFFFFFFFF with one-byte units gives 0x100000000 and is
 * refused, leaving *bytes untouched.
 */
#include "charset/block_size.h"

#include <cstdint>

bool terminated_block_bytes(DWORD count, DWORD unit_bytes, SIZE_T* bytes) {
    const std::uint64_t wanted = (static_cast<std::uint64_t>(count) + 1) * unit_bytes;
    if (wanted > UINT32_MAX) {
        return false;
    }
    *bytes = static_cast<SIZE_T>(wanted);
    return true;
}
