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
#include "platform/posix/win32/types.h"
#include "platform/posix/win32/last_error.h"
#include "platform/posix/win32/code_pages.h"
#include "platform/posix/win32/system_code_pages.h"
#include "platform/posix/win32/files.h"
#include "platform/posix/win32/memory.h"
#include "platform/posix/win32/time.h"
#include "platform/posix/win32/message_box.h"
#include "platform/posix/win32/console.h"
#endif

#endif
