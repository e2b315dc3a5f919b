// Time services of the Win32 subset. Only platform/win32.h includes this file.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_TIME_H
#define CPCONV_PLATFORM_POSIX_WIN32_TIME_H

#include "platform/posix/win32/types.h"

// Milliseconds of a monotonic clock, truncated to 32 bits as the Win32 call
// returns them: the count wraps to zero after 2^32 - 1, so differences must
// be taken in unsigned 32-bit arithmetic.
DWORD WINAPI GetTickCount(void);

#endif
