#include <cstdlib>

#include "platform/posix/large_blocks.h"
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

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (!large_blocks::give_back(hMem)) {
        std::free(hMem);
    }
    return nullptr;
}
