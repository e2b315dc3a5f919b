// The modal notice of the Win32 subset. Only platform/win32.h includes this file.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_MESSAGE_BOX_H
#define CPCONV_PLATFORM_POSIX_WIN32_MESSAGE_BOX_H

#include "platform/posix/win32/types.h"

// Shows lpText under lpCaption, both read as text of the ANSI code page
// (1251), and returns IDOK once the user has dismissed it. hWnd must be null;
// uType picks the icon (MB_ICONERROR) and modality, and the only button is OK.
//
// With a controlling terminal the notice is a framed box drawn on /dev/tty in
// the terminal's character set, dismissed with Enter; the terminal's modes
// are restored afterwards. Without one nobody could dismiss it, so it is one
// line "CAPTION: TEXT" in UTF-8 on standard error, ending with exactly one
// line feed (the text's own when it ends with one), and it returns at once.
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

#endif
