// Memory services of the Win32 subset. Only platform/win32.h includes this file.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_MEMORY_H
#define CPCONV_PLATFORM_POSIX_WIN32_MEMORY_H

#include "platform/posix/win32/types.h"

// A fixed block of dwBytes bytes, addressed directly through the handle;
// zero-filled with GMEM_ZEROINIT. NULL (ERROR_NOT_ENOUGH_MEMORY) when there
// is no memory for it. uFlags: GMEM_FIXED or GMEM_ZEROINIT (GPTR).
HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);

// The block hMem made dwBytes long; it may move (uFlags must hold
// GMEM_MOVEABLE). Its content is kept up to the smaller of the two sizes;
// with GMEM_ZEROINIT the bytes it gains are zero. NULL
// (ERROR_NOT_ENOUGH_MEMORY) when there is no memory for it: hMem is then
// still the caller's, unchanged. A large block grows in place in memory
// terms: its pages are moved, not copied, so the old and the new block are
// never held at once.
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);

// Gives a block back. Returns NULL; hMem may be NULL.
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);

#endif
