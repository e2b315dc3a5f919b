#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/file_handle.h"

namespace {

// Makes a rename durable: the directory that holds `path` is flushed.
bool flush_directory_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    char directory[PATH_MAX];
    if (slash == nullptr) {
        std::strcpy(directory, ".");
    } else if (slash == path) {
        std::strcpy(directory, "/");
    } else {
        const std::size_t length = static_cast<std::size_t>(slash - path);
        if (length >= sizeof directory) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(directory, path, length);
        directory[length] = '\0';
    }
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return flushed;
}

}  // namespace

DWORD WINAPI GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags) {
    posix_files::open_file* file = posix_files::file_of(hFile);
    if (file == nullptr) {
        return 0;
    }
    if (dwFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The descriptor's entry under /proc names the file it refers to, with
    // every symbolic link of the path it was opened by resolved.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", file->fd);
    char path[PATH_MAX];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0 || path[0] != '/') {
        SetLastError(length < 0 ? posix_files::error_from_errno(errno, ERROR_NOT_SUPPORTED)
                                : ERROR_NOT_SUPPORTED);
        return 0;
    }
    const auto needed = static_cast<DWORD>(length);
    if (lpszFilePath == nullptr || cchFilePath <= needed) {
        return needed + 1;
    }
    std::memcpy(lpszFilePath, path, needed);
    lpszFilePath[needed] = '\0';
    SetLastError(ERROR_SUCCESS);
    return needed;
}

BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
                         DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved) {
    (void)dwReplaceFlags;
    if (lpReplacedFileName == nullptr || lpReplacementFileName == nullptr || lpBackupFileName != nullptr ||
        lpExclude != nullptr || lpReserved != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat replaced;
    if (stat(lpReplacedFileName, &replaced) != 0) {
        return posix_files::fail_from_errno(ERROR_FILE_NOT_FOUND);
    }
    if (!S_ISREG(replaced.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Replacing must not get round what writing the file in place would
    // refuse: a file the user may not write stays, and so does one that
    // another handle holds with share mode 0.
    if (access(lpReplacedFileName, W_OK) != 0) {
        return posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
    }
    const int lock_fd = open(lpReplacedFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (lock_fd >= 0 && flock(lock_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(lock_fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // The owner first: chown clears the set-user-ID and set-group-ID bits
    // that chmod then puts back. Only the owner's own user can keep a file
    // owned by another, so a refused chown is no failure.
    const bool owner_kept = chown(lpReplacementFileName, replaced.st_uid, replaced.st_gid) == 0;
    (void)owner_kept;
    BOOL result = TRUE;
    if (chmod(lpReplacementFileName, replaced.st_mode & 07777) != 0 ||
        rename(lpReplacementFileName, lpReplacedFileName) != 0) {
        result = posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
    } else if (!flush_directory_of(lpReplacedFileName)) {
        // Always durable: Windows does not take REPLACEFILE_WRITE_THROUGH,
        // so callers that must build for both cannot ask for it.
        result = posix_files::fail_from_errno(ERROR_WRITE_FAULT);
    }
    if (lock_fd >= 0) {
        close(lock_fd);
    }
    if (result) {
        SetLastError(ERROR_SUCCESS);
    }
    return result;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat target;
    if (lstat(lpNewFileName, &target) == 0) {
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // Neither a directory nor a symbolic link to one is replaced.
        struct stat followed;
        if (S_ISDIR(target.st_mode) || (stat(lpNewFileName, &followed) == 0 && S_ISDIR(followed.st_mode))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    if (rename(lpExistingFileName, lpNewFileName) != 0) {
        return posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
    }
    if ((dwFlags & MOVEFILE_WRITE_THROUGH) && !flush_directory_of(lpNewFileName)) {
        return posix_files::fail_from_errno(ERROR_WRITE_FAULT);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (lpFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat info;
    if (lstat(lpFileName, &info) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(lpFileName) != 0) {
        return posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI GetCurrentProcessId(void) {
    return static_cast<DWORD>(getpid());
}
