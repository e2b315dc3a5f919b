// Console control events of the Win32 subset. Only platform/win32.h includes
// this file.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_CONSOLE_H
#define CPCONV_PLATFORM_POSIX_WIN32_CONSOLE_H

#include "platform/posix/win32/types.h"

#define CTRL_C_EVENT 0
#define CTRL_BREAK_EVENT 1
#define CTRL_CLOSE_EVENT 2
#define CTRL_LOGOFF_EVENT 5
#define CTRL_SHUTDOWN_EVENT 6

typedef BOOL(WINAPI* PHANDLER_ROUTINE)(DWORD dwCtrlType);

// Adds HandlerRoutine to the routines called, the last added first, when the
// process is asked to stop, or removes it (Add FALSE). A routine that returns
// TRUE has handled the event and the process goes on; when every routine has
// returned FALSE the process ends as it would have without them.
//
// The events are signals here: SIGINT is CTRL_C_EVENT, SIGQUIT
// CTRL_BREAK_EVENT, SIGHUP CTRL_CLOSE_EVENT and SIGTERM CTRL_SHUTDOWN_EVENT,
// and a process that ends for one ends by that signal. The routines run in
// the signal's handler, so they may make only calls that are safe there
// (DeleteFileA is). A null routine, which on Windows would make the process
// ignore Ctrl+C, is refused with ERROR_INVALID_PARAMETER, as is removing a
// routine that was not added; up to eight routines can be added. A signal
// that the process ignores when the first routine is added stays ignored.
BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);

#endif
