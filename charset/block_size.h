// Sizes of terminated blocks: a count of units plus one unit for the explicit
// terminator, in bytes.
#ifndef CPCONV_CHARSET_BLOCK_SIZE_H
#define CPCONV_CHARSET_BLOCK_SIZE_H

#include "platform/win32.h"

// (count + 1) * unit_bytes into *bytes, and true; false when that does not fit
// in 32 bits, the size a block may have on the 32-bit platform, so that a
// huge count fails instead of wrapping into a small block.
bool terminated_block_bytes(DWORD count, DWORD unit_bytes, SIZE_T* bytes);

#endif
