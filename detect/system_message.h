// Why a file could not be opened, read or written, in the system's words, as other
// tools tell it ("No such file or directory", "Permission denied").
#ifndef CPCONV_DETECT_SYSTEM_MESSAGE_H
#define CPCONV_DETECT_SYSTEM_MESSAGE_H

#include <string>

#include "platform/win32.h"

// `error` is GetLastError() of the CreateFileA that failed on `path`. A
// directory is "Is a directory" everywhere, where the system says only that
// access is denied. The build picks the source file.
std::string open_failure_text(const char* path, DWORD error);

// `error` is GetLastError() of the ReadFile that failed.
std::string read_failure_text(DWORD error);

// Why a write of standard output failed: `error_number` is errno after the
// failed C library call, `error` GetLastError() after it (where the C
// library writes through the system's calls and its errno says less: a
// pipe whose reader has gone is EINVAL in the Windows C library).
std::string write_failure_text(int error_number, DWORD error);

#endif
