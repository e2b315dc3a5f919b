// The system's code pages of the Win32 subset. Only platform/win32.h
// includes this file.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_SYSTEM_CODE_PAGES_H
#define CPCONV_PLATFORM_POSIX_WIN32_SYSTEM_CODE_PAGES_H

#include "platform/posix/win32/types.h"

// The pages CP_ACP and CP_OEMCP stand for: 1251 and 866 whatever the locale,
// as on a Russian Windows system (code_pages.h).
UINT WINAPI GetACP(void);
UINT WINAPI GetOEMCP(void);

#endif
