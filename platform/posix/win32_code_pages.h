// Code page conversion services of the Win32 subset, and the thread's last
// error code that they set. Only platform/win32.h includes this file.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_CODE_PAGES_H
#define CPCONV_PLATFORM_POSIX_WIN32_CODE_PAGES_H

#include "win32_types.h"

// Code pages: CP_ACP (= 1251), CP_OEMCP (= 866), 866, 1251, 20866 (KOI8-R)
// and CP_UTF8. Flags: 0 or MB_ERR_INVALID_CHARS. A length of -1 converts up
// to and including the first zero byte. With cchWideChar 0 the call returns
// the number of units a filling call writes; otherwise it writes at most
// cchWideChar units and returns 0 (ERROR_INSUFFICIENT_BUFFER) when they do
// not fit. Returns 0 on failure, with the reason in GetLastError.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);

// The same code pages. Flags: 0, or WC_COMPOSITECHECK for the single-byte
// pages (CP_UTF8 takes 0 only). Characters the page lacks are written by
// best fit or as the default character "?"; lpDefaultChar and
// lpUsedDefaultChar must be null. Sizing and capacity as above.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);

#endif
