// File services of the Win32 subset. Only platform/win32.h includes this file.
//
// A handle wraps one file descriptor. Share mode 0 on a regular file takes an
// exclusive, non-blocking advisory lock (flock), so two runs cannot use the
// same file at once; other kinds of file are not locked, as Windows does not
// hold devices and pipes exclusively either. Failures set GetLastError.
#ifndef CPCONV_PLATFORM_POSIX_WIN32_FILES_H
#define CPCONV_PLATFORM_POSIX_WIN32_FILES_H

#include "platform/posix/win32/types.h"

// dwDesiredAccess: GENERIC_READ, GENERIC_WRITE, both, or 0 (the handle can
// only be asked about the file: GetFileType, GetFileSize).
// dwCreationDisposition: CREATE_NEW, CREATE_ALWAYS or OPEN_EXISTING. New
// files get 0666 less the umask. A directory never opens. Opened for
// writing or with no data access, a name is followed as files/path_walk.h
// says (a link or file planted in a shared sticky folder is refused);
// opened only for reading, as the system does.
// Returns INVALID_HANDLE_VALUE when the file cannot be opened, is locked by
// another handle (ERROR_SHARING_VIOLATION), or CREATE_NEW finds it existing.
//
// CREATE_NEW with write access makes the file unnamed (O_TMPFILE) in its
// directory, so that nobody sees it half written and a process that dies
// first, even by SIGKILL, leaves nothing. After CloseHandle it waits for its
// name: MoveFileExA or ReplaceFileA from lpFileName links it where it goes,
// DeleteFileA drops it, and any other call naming it, or the normal end of
// the process, links it as lpFileName. Where the file system cannot make
// unnamed files, the file is named at once, as on Windows.
//
// A name of a descriptor the process holds (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N...; /dev/stdin too), opened for writing or with
// no data access, opens that descriptor itself: the data goes where it
// points, at its offset and in its append mode, and the file behind it is
// never cut or locked (CREATE_NEW fails: it exists). GetFileType calls such
// a handle on a regular file FILE_TYPE_CHAR. Opened only for reading, the
// name opens the file anew from its start, as the system does.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// FILE_TYPE_DISK for a regular file, FILE_TYPE_CHAR for a character device,
// FILE_TYPE_PIPE for a pipe or socket, FILE_TYPE_UNKNOWN otherwise.
DWORD WINAPI GetFileType(HANDLE hFile);

// The low 32 bits of the size; the high 32 bits go to *lpFileSizeHigh when it
// is not null. INVALID_FILE_SIZE with an error set when the size is unknown.
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);

// On a regular file reads until nNumberOfBytesToRead bytes or the end of the
// file; on a pipe or device returns after one read that gave data (0 bytes at
// its end). The count read goes to *lpNumberOfBytesRead. FALSE on an error.
// lpOverlapped must be null.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped);

// Writes all nNumberOfBytesToWrite bytes or fails: FALSE with the count that
// was written in *lpNumberOfBytesWritten. lpOverlapped must be null.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);

// Makes the written data durable (fsync). TRUE for kinds of file that have
// nothing to flush.
BOOL WINAPI FlushFileBuffers(HANDLE hFile);

// Releases the lock and the descriptor (a new unnamed file keeps its
// descriptor until it is named: see CreateFileA). FALSE when the system
// reports an error on closing (the written data may be lost); the handle is
// gone anyway.
BOOL WINAPI CloseHandle(HANDLE hObject);

// Renames lpReplacementFileName over the existing file lpReplacedFileName,
// reached through any symbolic links (files/path_walk.h), giving it first the
// replaced file's access and attributes (files/replacement_access.h).
// Fails without changing anything when the replaced file is missing, is not
// a regular file, may not be written, is locked by another handle, was
// planted by another user in a shared sticky folder, or when its access
// cannot be carried over without widening it. A replacement on another file
// system (the link's target is there) is copied into the target's folder.
// The rename is made durable before it returns, whatever dwReplaceFlags
// says. lpBackupFileName, lpExclude and lpReserved must be null.
BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
                         DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved);

// Renames a file. A symbolic link at the new name is followed, also when it
// dangles: the file takes the name the link leads to (a loop fails with
// ERROR_PATH_NOT_FOUND; an unnamed file is copied onto another file system,
// a named one fails; links are followed as files/path_walk.h says). Without
// MOVEFILE_REPLACE_EXISTING it fails when that name exists. A directory, or a
// link to one, is never replaced.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

// Deletes a file; a new file still unnamed (see CreateFileA), open or not,
// is never given its name. Safe to call from a console control routine.
BOOL WINAPI DeleteFileA(LPCSTR lpFileName);

DWORD WINAPI GetCurrentProcessId(void);

#endif
