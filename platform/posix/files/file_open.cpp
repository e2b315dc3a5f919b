#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/file_handle.h"

using posix_files::open_file;

namespace {

int open_flags_for(DWORD access, DWORD disposition, bool* valid) {
    *valid = true;
    int flags = O_CLOEXEC | O_NOCTTY;
    const DWORD both = GENERIC_READ | GENERIC_WRITE;
    if ((access & both) == both) {
        flags |= O_RDWR;
    } else if (access & GENERIC_WRITE) {
        flags |= O_WRONLY;
    } else if (access & GENERIC_READ) {
        flags |= O_RDONLY;
    } else {
        // No data access: the handle only answers questions about the file,
        // and opening it must not wait for a FIFO's writer or need read
        // permission.
        flags |= O_PATH;
        if (disposition != OPEN_EXISTING) {
            *valid = false;
        }
    }
    switch (disposition) {
        case CREATE_NEW:
            return flags | O_CREAT | O_EXCL;
        case CREATE_ALWAYS:
        case OPEN_ALWAYS:
            // CREATE_ALWAYS cuts the file only after the lock is held.
            return flags | O_CREAT;
        case OPEN_EXISTING:
        case TRUNCATE_EXISTING:
            return flags;
        default:
            *valid = false;
            return flags;
    }
}

HANDLE fail_open(int fd, DWORD error) {
    if (fd >= 0) {
        close(fd);
    }
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    (void)lpSecurityAttributes;
    (void)hTemplateFile;
    bool valid = false;
    const int flags = open_flags_for(dwDesiredAccess, dwCreationDisposition, &valid);
    if (lpFileName == nullptr || !valid) {
        return fail_open(-1, ERROR_INVALID_PARAMETER);
    }
    int fd;
    do {
        fd = open(lpFileName, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return fail_open(-1, posix_files::error_from_errno(errno, ERROR_ACCESS_DENIED));
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        return fail_open(fd, posix_files::error_from_errno(errno, ERROR_ACCESS_DENIED));
    }
    if (S_ISDIR(info.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        return fail_open(fd, ERROR_ACCESS_DENIED);
    }
    const bool regular = S_ISREG(info.st_mode);
    if (regular && dwShareMode == 0 && (dwDesiredAccess & (GENERIC_READ | GENERIC_WRITE))) {
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            return fail_open(fd, ERROR_SHARING_VIOLATION);
        }
    }
    const bool cut = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
    if (cut && regular && ftruncate(fd, 0) != 0) {
        return fail_open(fd, posix_files::error_from_errno(errno, ERROR_ACCESS_DENIED));
    }
    open_file* file = static_cast<open_file*>(std::malloc(sizeof(open_file)));
    if (file == nullptr) {
        return fail_open(fd, ERROR_NOT_ENOUGH_MEMORY);
    }
    file->fd = fd;
    file->regular = regular;
    SetLastError(ERROR_SUCCESS);
    return file;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    open_file* file = posix_files::file_of(hObject);
    if (file == nullptr) {
        return FALSE;
    }
    // The descriptor is released whatever close reports; retrying after EINTR
    // could close a descriptor that another open has reused.
    const int result = close(file->fd);
    const int error = errno;
    std::free(file);
    if (result != 0) {
        SetLastError(posix_files::error_from_errno(error, ERROR_WRITE_FAULT));
        return FALSE;
    }
    return TRUE;
}
