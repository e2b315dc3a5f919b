// Time services of the Win32 subset. Only platform/win32.h includes this file.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_TIME_H
#define CPCONV_PLATFORM_POSIX_WIN32_TIME_H

#include "platform/posix/win32/types.h"

// Milliseconds of a monotonic clock, truncated to 32 bits: it wraps to zero
// after 2^32 ms, so differences must be taken in unsigned 32-bit arithmetic.
DWORD WINAPI GetTickCount(void);

#endif
