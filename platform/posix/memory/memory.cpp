#include <cstdlib>
#include <cstring>

#include <malloc.h>

#include "platform/posix/memory/large_blocks.h"
#include "platform/win32.h"

// Small blocks come from the C library; large ones from large_blocks, which
// maps them with huge pages while those are cheap and reuses the one given
// back last.
HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    const bool zeroed = (uFlags & GMEM_ZEROINIT) != 0;
    void* block = nullptr;
    bool large = dwBytes >= large_blocks::SMALLEST;
    if (large) {
        block = large_blocks::take(dwBytes, zeroed);
        // Beyond the few blocks that large_blocks tracks, the C library serves.
        large = block != nullptr || large_blocks::room_for_another();
    }
    if (!large) {
        // A block of 0 bytes is still a distinct block that GlobalFree accepts.
        const SIZE_T bytes = dwBytes == 0 ? 1 : dwBytes;
        block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    }
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return block;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    if (hMem == nullptr || (uFlags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0 || !(uFlags & GMEM_MOVEABLE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A large block grows where it is mapped, its pages moved, never copied.
    bool served = false;
    void* block = large_blocks::resize(hMem, dwBytes, &served);
    if (!served) {
        // The C library's block, or one it hands to large_blocks as it
        // grows. Its usable size is at least what was asked for it.
        const std::size_t old_bytes = malloc_usable_size(hMem);
        block = GlobalAlloc(uFlags & GMEM_ZEROINIT, dwBytes);
        if (block != nullptr) {
            std::memcpy(block, hMem, old_bytes < dwBytes ? old_bytes : dwBytes);
            std::free(hMem);
        }
    }
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return block;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (!large_blocks::give_back(hMem)) {
        std::free(hMem);
    }
    return nullptr;
}
