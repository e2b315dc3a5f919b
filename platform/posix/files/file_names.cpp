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
#include "platform/posix/files/held_descriptors.h"
#include "platform/posix/files/link_targets.h"
#include "platform/posix/files/path_parts.h"
#include "platform/posix/files/unnamed_files.h"

namespace {

// Makes a rename durable: the directory that holds `path` is flushed.
bool flush_directory_of(const char* path) {
    char directory[PATH_MAX];
    if (!posix_files::directory_of(path, directory, sizeof directory)) {
        return false;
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
    if (!posix_files::name_now(lpReplacedFileName) || stat(lpReplacedFileName, &replaced) != 0) {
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
    // A replacement still unnamed is named only now, just before the rename:
    // a process killed in between leaves the least possible beside the file.
    const int unnamed = posix_files::take_unnamed(lpReplacementFileName);
    // The owner first: chown clears the set-user-ID and set-group-ID bits
    // that chmod then puts back. Only the owner's own user can keep a file
    // owned by another, so a refused chown is no failure.
    const bool owner_kept = unnamed >= 0
                                ? fchown(unnamed, replaced.st_uid, replaced.st_gid) == 0
                                : chown(lpReplacementFileName, replaced.st_uid, replaced.st_gid) == 0;
    (void)owner_kept;
    const mode_t mode = replaced.st_mode & 07777;
    const bool ready =
        unnamed >= 0 ? fchmod(unnamed, mode) == 0 && posix_files::link_unnamed(unnamed, lpReplacementFileName)
                     : chmod(lpReplacementFileName, mode) == 0;
    if (unnamed >= 0 && !ready) {
        const int error = errno;
        posix_files::hand_back(lpReplacementFileName, unnamed);
        errno = error;
    }
    BOOL result = TRUE;
    if (!ready || rename(lpReplacementFileName, lpReplacedFileName) != 0) {
        result = posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
    } else if (!flush_directory_of(lpReplacedFileName)) {
        // Always durable: Windows does not take REPLACEFILE_WRITE_THROUGH,
        // so callers that must build for both cannot ask for it.
        result = posix_files::fail_from_errno(ERROR_WRITE_FAULT);
    }
    if (unnamed >= 0 && ready) {
        close(unnamed);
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
    // A symbolic link at the new name is followed, dangling or not, so the
    // file goes where the link points, as a shell's redirection puts it.
    char destination[PATH_MAX];
    if (!posix_files::name_now(lpNewFileName) ||
        !posix_files::follow_links(lpNewFileName, destination, sizeof destination,
                                   posix_files::names_a_descriptor)) {
        return posix_files::fail_from_errno(ERROR_PATH_NOT_FOUND);
    }
    // A descriptor's name is never renamed over, held or not: it is no file.
    if (posix_files::names_a_descriptor(destination)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat target;
    const bool exists = lstat(destination, &target) == 0;
    if (exists && !(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (exists && S_ISDIR(target.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A file still unnamed goes straight to a free name: it never has
    // another. Over an existing file (or one that appeared meanwhile) it is
    // named first, then renamed.
    const int unnamed = posix_files::take_unnamed(lpExistingFileName);
    if (unnamed >= 0) {
        const bool placed = !exists && posix_files::link_unnamed(unnamed, destination);
        const bool over_a_file =
            exists || (!placed && errno == EEXIST && (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0);
        const bool named = placed || (over_a_file && posix_files::link_unnamed(unnamed, lpExistingFileName));
        const int error = errno;
        if (named) {
            close(unnamed);
        } else {
            posix_files::hand_back(lpExistingFileName, unnamed);
        }
        errno = error;
        if (!named) {
            return posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
        }
        if (placed) {
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
    }
    if (rename(lpExistingFileName, destination) != 0) {
        return posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (lpFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A new file still unnamed is deleted by never being named.
    if (posix_files::drop_unnamed(lpFileName)) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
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
