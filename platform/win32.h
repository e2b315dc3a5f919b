// The one place that decides where the Win32 subset comes from.
//
// On Windows the program uses the system's own declarations and libraries.
// Everywhere else it uses this project's POSIX implementation of the same
// names, signatures, types and constant values. No other file of the program
// may test which platform it is built for.
#ifndef CPCONV_PLATFORM_WIN32_H
#define CPCONV_PLATFORM_WIN32_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "posix/win32_types.h"
#include "posix/win32_code_pages.h"
#include "posix/win32_files.h"
#include "posix/win32_memory.h"
#include "posix/win32_time.h"
#include "posix/win32_message_box.h"
#include "posix/win32_console.h"
#endif

#endif
