// Code page conversion services of the Win32 subset. They report failures
// through the thread's last error (last_error.h). Only platform/win32.h
// includes this file.
//
// Code pages: CP_ACP (= 1251), CP_OEMCP (= 866), 866, 1251, 20866 (KOI8-R)
// and CP_UTF8; any other gives ERROR_INVALID_PARAMETER. A length of -1
// converts up to and including the first zero; a positive length converts
// exactly that many units, zeros included; 0 or below -1 is
// ERROR_INVALID_PARAMETER. An output capacity of 0 asks only for the count:
// the call returns what a filling call writes. A filling call writes at most
// the capacity and returns 0 with ERROR_INSUFFICIENT_BUFFER when the result
// does not fit. A result that does not fit in int returns 0 with
// ERROR_INVALID_PARAMETER; counts never wrap.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_CODE_PAGES_H
#define CPCONV_PLATFORM_POSIX_WIN32_CODE_PAGES_H

#include "platform/posix/win32/types.h"

// Flags: 0 or MB_ERR_INVALID_CHARS, and MB_PRECOMPOSED (which changes
// nothing) for the single-byte pages; others give ERROR_INVALID_FLAGS. Every
// byte of the single-byte pages decodes. UTF-8 with MB_ERR_INVALID_CHARS
// returns 0 with ERROR_NO_UNICODE_TRANSLATION for any ill-formed sequence;
// without it, each maximal ill-formed subpart becomes one U+FFFD.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);

// Flags: 0 or WC_COMPOSITECHECK for the single-byte pages, 0 for CP_UTF8;
// others give ERROR_INVALID_FLAGS. A character the page lacks is written by
// best fit or as the default character "?", one per UTF-16 unit (so a
// character outside the BMP gives "??"); lpDefaultChar and lpUsedDefaultChar
// must be null (else ERROR_INVALID_PARAMETER). With WC_COMPOSITECHECK a base
// and the first non-spacing mark after it are written as the precomposed
// character where the page writes it. In UTF-8 a lone surrogate is written
// as U+FFFD.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

#endif
