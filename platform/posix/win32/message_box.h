// The modal notice of the Win32 subset. Only platform/win32.h includes this file.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_MESSAGE_BOX_H
#define CPCONV_PLATFORM_POSIX_WIN32_MESSAGE_BOX_H

#include "platform/posix/win32/types.h"

// Shows lpText under lpCaption, both read as text of the ANSI code page
// (1251), and returns IDOK once the user has dismissed it. hWnd must be null;
// uType picks the icon (MB_ICONERROR) and modality, and the only button is OK.
//
// When the run is interactive (standard input, output and error are all
// terminals and the process is in the foreground process group of its
// controlling terminal) the notice is a framed box drawn on /dev/tty, no
// wider than the terminal, dismissed with Enter; it is drawn again after
// SIGCONT, and the terminal's modes are restored on every way out. Otherwise
// nobody can be counted on to dismiss it, so it is one line "CAPTION: TEXT"
// on standard error, ending with exactly one line feed (the text's own when
// it ends with one); it returns at once and no terminal's modes are touched.
// Box and line are in the locale's character set where that is UTF-8,
// KOI8-R, CP1251, IBM866/CP866 or ISO-8859-5, else in UTF-8.
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

#endif
