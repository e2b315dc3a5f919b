#include <cstdlib>

#include "platform/win32.h"

// calloc gives large blocks straight from mmap, already zero, so a zero-filled
// block of the input's size costs no pass over its memory.
HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    // A block of 0 bytes is still a distinct block that GlobalFree accepts.
    const SIZE_T bytes = dwBytes == 0 ? 1 : dwBytes;
    void* block = (uFlags & GMEM_ZEROINIT) ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return block;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    std::free(hMem);
    return nullptr;
}
