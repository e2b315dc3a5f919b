// What a file HANDLE of the POSIX layer points to, shared by the file_*.cpp
// sources. Not part of the Win32 subset: the program never sees inside it.
#ifndef CPCONV_PLATFORM_POSIX_FILE_HANDLE_H
#define CPCONV_PLATFORM_POSIX_FILE_HANDLE_H

#include "platform/win32.h"

namespace posix_files {

struct open_file {
    int fd;
    bool regular;  // a regular file: reads and writes loop to completion
    // Opened through a descriptor the process already holds (/dev/stdout,
    // /dev/fd/N...): it shares that descriptor's offset and flags, and is
    // never locked, cut or switched to O_DIRECT.
    bool held_stream;
    // A new file not yet named: its record in files/unnamed_files, or -1.
    int unnamed_record;
};

// The open file behind a handle, or null (ERROR_INVALID_HANDLE set) for
// INVALID_HANDLE_VALUE and null handles.
open_file* file_of(HANDLE handle);

// The Win32 error code closest to an errno value; `fallback` for the rest.
DWORD error_from_errno(int error, DWORD fallback);

// Records the current errno as the thread's last error and returns FALSE.
BOOL fail_from_errno(DWORD fallback);

}  // namespace posix_files

#endif
