#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/direct_writes.h"
#include "platform/posix/files/file_handle.h"

using posix_files::open_file;

DWORD WINAPI GetFileType(HANDLE hFile) {
    open_file* file = posix_files::file_of(hFile);
    struct stat info;
    if (file == nullptr || fstat(file->fd, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(info.st_mode)) {
        // Through a held descriptor a file is a stream written at its
        // offset, as a console is, not a disk file to be replaced.
        return file->held_stream ? FILE_TYPE_CHAR : FILE_TYPE_DISK;
    }
    if (S_ISCHR(info.st_mode)) {
        return FILE_TYPE_CHAR;
    }
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
        return FILE_TYPE_PIPE;
    }
    return FILE_TYPE_UNKNOWN;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    open_file* file = posix_files::file_of(hFile);
    struct stat info;
    if (file == nullptr || fstat(file->fd, &info) != 0 || info.st_size < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (lpFileSizeHigh != nullptr) {
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

namespace {

// What ReadFile and WriteFile check first: the count is zero until bytes
// move, and only synchronous transfers into a real buffer are served.
open_file* start_transfer(HANDLE handle, const void* buffer, DWORD count, LPDWORD transferred,
                          LPOVERLAPPED overlapped) {
    if (transferred != nullptr) {
        *transferred = 0;
    }
    open_file* file = posix_files::file_of(handle);
    if (file != nullptr && (overlapped != nullptr || (buffer == nullptr && count != 0))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return file;
}

}  // namespace

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    open_file* file =
        start_transfer(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
    if (file == nullptr) {
        return FALSE;
    }
    char* buffer = static_cast<char*>(lpBuffer);
    DWORD done = 0;
    // One read(2) moves at most about 2 GiB on Linux, so a regular file is
    // read in a loop until the count or its end; a pipe or terminal returns
    // what one read gave, as Windows does.
    while (done < nNumberOfBytesToRead) {
        const ssize_t got = read(file->fd, buffer + done, nNumberOfBytesToRead - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (lpNumberOfBytesRead != nullptr) {
                *lpNumberOfBytesRead = done;
            }
            return posix_files::fail_from_errno(ERROR_READ_FAULT);
        }
        done += static_cast<DWORD>(got);
        if (got == 0 || !file->regular) {
            break;
        }
    }
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = done;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace {

// write(2) that reports a pipe without a reader as EPIPE instead of ending
// the process with SIGPIPE, as WriteFile on Windows reports it as an error.
// The signal is blocked around the call and, when the write raised it,
// taken off the pending set before the old mask comes back.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t count) {
    sigset_t pipe_signal;
    sigset_t previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_signal, &previous);
    const ssize_t put = write(fd, data, count);
    const int error = errno;
    if (put < 0 && error == EPIPE) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return put;
}

}  // namespace

namespace {
BOOL write_all(open_file* file, const char* buffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten);
}  // namespace

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    open_file* file =
        start_transfer(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
    if (file == nullptr) {
        return FALSE;
    }
    const char* buffer = static_cast<const char*>(lpBuffer);
    // A file-size limit is an error like any other: with SIGXFSZ ignored
    // for the write, the write fails with EFBIG instead of ending the run.
    struct sigaction size_limit_action;
    struct sigaction ignore_action = {};
    ignore_action.sa_handler = SIG_IGN;
    sigemptyset(&ignore_action.sa_mask);
    sigaction(SIGXFSZ, &ignore_action, &size_limit_action);
    const BOOL written = write_all(file, buffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
    const DWORD error = GetLastError();
    sigaction(SIGXFSZ, &size_limit_action, nullptr);
    SetLastError(error);
    return written;
}

namespace {

BOOL write_all(open_file* file, const char* buffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten) {
    // A held descriptor's flags belong to whoever opened it.
    DWORD done = file->regular && !file->held_stream
                     ? static_cast<DWORD>(posix_files::write_direct(file->fd, buffer, nNumberOfBytesToWrite))
                     : 0;
    while (done < nNumberOfBytesToWrite) {
        const ssize_t put =
            file->regular ? write(file->fd, buffer + done, nNumberOfBytesToWrite - done)
                          : write_without_sigpipe(file->fd, buffer + done, nNumberOfBytesToWrite - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (lpNumberOfBytesWritten != nullptr) {
                *lpNumberOfBytesWritten = done;
            }
            if (put == 0) {
                errno = ENOSPC;
            }
            return posix_files::fail_from_errno(ERROR_WRITE_FAULT);
        }
        done += static_cast<DWORD>(put);
    }
    if (lpNumberOfBytesWritten != nullptr) {
        *lpNumberOfBytesWritten = done;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    open_file* file = posix_files::file_of(hFile);
    if (file == nullptr) {
        return FALSE;
    }
    if (fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) {
        return posix_files::fail_from_errno(ERROR_WRITE_FAULT);
    }
    return TRUE;
}
