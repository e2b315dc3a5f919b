// The thread's last error code of the Win32 subset, which every service sets
// on failure. Only platform/win32.h includes this file.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_LAST_ERROR_H
#define CPCONV_PLATFORM_POSIX_WIN32_LAST_ERROR_H

#include "platform/posix/win32/types.h"

// The last error is kept per thread; a successful call leaves it as it was.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);

#endif
