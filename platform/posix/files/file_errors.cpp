/*
 * Screens handles before use and turns the errno of a failed system call into the thread's last
 * error, so callers can return the failure in one statement.
 */
#include <cerrno>

#include "platform/posix/files/file_handle.h"

namespace posix_files {

open_file* file_of(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // No check beyond those two values: anything else must point to a live open_file.
    return static_cast<open_file*>(handle);
}

DWORD error_from_errno(int error, DWORD fallback) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case EFBIG:
            return ERROR_FILE_TOO_LARGE;
        // What flock with LOCK_NB gives when another descriptor holds the lock; on Linux EAGAIN is
        // the same number.
        case EWOULDBLOCK:
            return ERROR_SHARING_VIOLATION;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        default:
            return fallback;
    }
}

BOOL fail_from_errno(DWORD fallback) {
    // Reads errno as it stands, so a caller that cleans up first must save and restore it.
    SetLastError(error_from_errno(errno, fallback));
    return FALSE;
}

}  // namespace posix_files
