#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/file_handle.h"
#include "platform/posix/files/held_descriptors.h"
#include "platform/posix/files/path_walk.h"
#include "platform/posix/files/replacement_access.h"
#include "platform/posix/files/unnamed_files.h"

using posix_files::place;

namespace {

// How many short names beside the output are tried for the moment between
// a new file's naming and its rename.
constexpr int SHORT_NAME_ATTEMPTS = 100;

// Makes a rename durable: the folder held open as `folder` is flushed.
bool flush_folder(int folder) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return flushed;
}

// A place held until the end of the scope.
struct held_place {
    place found;
    held_place() = default;
    held_place(const held_place&) = delete;
    held_place& operator=(const held_place&) = delete;
    ~held_place() { posix_files::close_place(&found); }
};

// Gives the new file open as `unnamed` a place on the file system of the
// folder held open as `folder`: itself when it is there already, otherwise
// a copy made unnamed in that folder (flushed when `durable`), as a move
// between file systems copies. The descriptor to name, or -1.
int on_the_folders_file_system(int unnamed, int folder, bool durable) {
    struct stat file;
    struct stat folder_info;
    if (fstat(unnamed, &file) != 0 || fstat(folder, &folder_info) != 0) {
        return -1;
    }
    if (file.st_dev == folder_info.st_dev) {
        return unnamed;
    }
    char own_entry[40];
    std::snprintf(own_entry, sizeof own_entry, "/proc/self/fd/%d", unnamed);
    const int from = open(own_entry, O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        errno = EXDEV;
        return -1;
    }
    const int copy = posix_files::open_unnamed_in(folder, O_WRONLY | O_CLOEXEC);
    bool copied = copy >= 0;
    // As for WriteFile, a file-size limit makes the copy fail, not the run end.
    struct sigaction size_limit_action;
    struct sigaction ignore_action = {};
    ignore_action.sa_handler = SIG_IGN;
    sigemptyset(&ignore_action.sa_mask);
    sigaction(SIGXFSZ, &ignore_action, &size_limit_action);
    for (off_t at = 0; copied && at < file.st_size;) {
        const ssize_t sent = sendfile(copy, from, &at, static_cast<std::size_t>(file.st_size - at));
        copied = sent > 0 || (sent < 0 && errno == EINTR);
        if (sent == 0) {
            errno = ENOSPC;
        }
    }
    copied = copied && (!durable || fsync(copy) == 0);
    const int error = errno;
    sigaction(SIGXFSZ, &size_limit_action, nullptr);
    close(from);
    if (!copied && copy >= 0) {
        close(copy);
    }
    errno = error;
    return copied ? copy : -1;
}

// Links `fd` under a name of its own in `folder` and renames it over `leaf`
// there: a new file cannot be linked over an existing name at once. The
// name is `leaf` with the process id, a count and ".cpconv-new" after it,
// or only those (a hidden name) where that would be longer than a name can be.
bool link_over(int fd, int folder, const char* leaf) {
    char short_name[NAME_MAX + 1];
    const long process = static_cast<long>(getpid());
    for (int attempt = 0; attempt < SHORT_NAME_ATTEMPTS; ++attempt) {
        const int length =
            std::snprintf(short_name, sizeof short_name, "%s.%ld-%d.cpconv-new", leaf, process, attempt);
        if (length < 0 || length > NAME_MAX) {
            std::snprintf(short_name, sizeof short_name, ".%ld-%d.cpconv-new", process, attempt);
        }
        if (posix_files::link_unnamed_at(fd, folder, short_name)) {
            if (renameat(folder, short_name, folder, leaf) == 0) {
                return true;
            }
            const int error = errno;
            unlinkat(folder, short_name, 0);
            errno = error;
            return false;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Opens the replaced file of `target` to read its attributes and lock it:
// for reading where the user may, otherwise only to reach it (O_PATH). Never
// through a link: the name must still be the file that was checked.
int open_replaced(const place& target, bool* lockable) {
    const int flags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    int fd = openat(target.folder, target.leaf, O_RDONLY | flags);
    *lockable = fd >= 0;
    if (fd < 0 && errno == EACCES) {
        fd = openat(target.folder, target.leaf, O_PATH | flags);
    }
    struct stat info;
    if (fd >= 0 &&
        (fstat(fd, &info) != 0 || info.st_dev != target.info.st_dev || info.st_ino != target.info.st_ino)) {
        close(fd);
        errno = EAGAIN;  // swapped since it was checked
        return -1;
    }
    return fd;
}

// Where a new file goes: the place `path` leads to, links followed by the
// rules of files/path_walk.h. False, with the last error set, for a place
// the run may not write.
bool writable_place(const char* path, place* found) {
    if (!posix_files::find_place(path, found)) {
        posix_files::fail_from_errno(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (posix_files::existing_file_refused(*found) || (found->exists && S_ISDIR(found->info.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Whether a name that appeared at `found` since it was looked at may be
// renamed over, by the same rules as one that was there.
bool appeared_replaceable(place* found) {
    if (fstatat(found->folder, found->leaf, &found->info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    found->exists = true;
    if (S_ISDIR(found->info.st_mode) || posix_files::existing_file_refused(*found)) {
        errno = EACCES;
        return false;
    }
    return true;
}

}  // namespace

BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
                         DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved) {
    (void)dwReplaceFlags;
    if (lpReplacedFileName == nullptr || lpReplacementFileName == nullptr || lpBackupFileName != nullptr ||
        lpExclude != nullptr || lpReserved != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!posix_files::name_now(lpReplacedFileName)) {
        return posix_files::fail_from_errno(ERROR_FILE_NOT_FOUND);
    }
    held_place target;
    if (!writable_place(lpReplacedFileName, &target.found)) {
        return FALSE;
    }
    if (!target.found.exists || !S_ISREG(target.found.info.st_mode)) {
        SetLastError(target.found.exists ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    bool lockable = false;
    const int replaced = open_replaced(target.found, &lockable);
    if (replaced < 0) {
        return posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
    }
    // Replacing must not get round what writing the file in place would
    // refuse: a file the user may not write stays, and so does one that
    // another handle holds with share mode 0. The file asked about is the
    // one open, by its entry under /proc where there is one.
    char own_entry[40];
    std::snprintf(own_entry, sizeof own_entry, "/proc/self/fd/%d", replaced);
    const bool writable =
        access(own_entry, W_OK) == 0 ||
        (errno == ENOENT && faccessat(target.found.folder, target.found.leaf, W_OK, 0) == 0);
    if (!writable) {
        const int error = errno;
        close(replaced);
        errno = error;
        return posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
    }
    if (lockable && flock(replaced, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(replaced);
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // A replacement still unnamed is named only now, just before the rename:
    // a process killed in between leaves the least possible beside the file.
    // Where it lies on another file system than the replaced file (reached
    // through a link), it is copied into the replaced file's folder first.
    //
    // Before it gets its name it takes over the replaced file's access and
    // attributes: mode, owner and group as far as the system allows (a
    // member of the group keeps the group), its POSIX ACL and its extended
    // attributes. It is never readable or writable by anyone the old file
    // refused; where that cannot be ensured the replacement fails and
    // nothing changes (files/replacement_access.h).
    const int unnamed = posix_files::take_unnamed(lpReplacementFileName);
    int fd = unnamed;
    held_place source;
    if (unnamed >= 0) {
        fd = on_the_folders_file_system(unnamed, target.found.folder, true);
    } else if (posix_files::find_place(lpReplacementFileName, &source.found) && source.found.exists) {
        fd = openat(source.found.folder, source.found.leaf, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    }
    struct stat old;
    bool ready = fd >= 0 && fstat(replaced, &old) == 0 && posix_files::carry_access(replaced, old, fd);
    if (ready) {
        ready = unnamed >= 0 ? link_over(fd, target.found.folder, target.found.leaf)
                             : renameat(source.found.folder, source.found.leaf, target.found.folder,
                                        target.found.leaf) == 0;
    }
    const int error = errno;
    if (fd >= 0 && fd != unnamed) {
        close(fd);
    }
    if (unnamed >= 0) {
        if (ready) {
            close(unnamed);
        } else {
            posix_files::hand_back(lpReplacementFileName, unnamed);
        }
    }
    close(replaced);
    errno = error;
    if (!ready) {
        return posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
    }
    // Always durable: Windows does not take REPLACEFILE_WRITE_THROUGH,
    // so callers that must build for both cannot ask for it.
    if (!flush_folder(target.found.folder)) {
        return posix_files::fail_from_errno(ERROR_WRITE_FAULT);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A symbolic link at the new name is followed, dangling or not, so the
    // file goes where the link points, as a shell's redirection puts it.
    // A descriptor's name is never renamed over, held or not: it is no file.
    char spelled[PATH_MAX];
    held_place target;
    if (!posix_files::name_now(lpNewFileName) ||
        !posix_files::find_place(lpNewFileName, &target.found, posix_files::names_a_descriptor, spelled)) {
        return posix_files::fail_from_errno(ERROR_PATH_NOT_FOUND);
    }
    if (target.found.folder < 0 || posix_files::names_a_descriptor(lpNewFileName)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const bool exists = target.found.exists;
    if (exists && !(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (exists && (S_ISDIR(target.found.info.st_mode) || posix_files::existing_file_refused(target.found))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A file still unnamed goes straight to a free name: it never has
    // another. Over an existing file (or one that appeared meanwhile) it is
    // named beside it, then renamed. On another file system than the name's
    // folder (a link into another one), it is copied there first.
    const int unnamed = posix_files::take_unnamed(lpExistingFileName);
    if (unnamed >= 0) {
        const int fd = on_the_folders_file_system(unnamed, target.found.folder, false);
        const bool placed =
            fd >= 0 && !exists && posix_files::link_unnamed_at(fd, target.found.folder, target.found.leaf);
        const bool over_a_file =
            fd >= 0 && (exists || (!placed && errno == EEXIST && (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0 &&
                                   appeared_replaceable(&target.found)));
        const bool named = placed || (over_a_file && link_over(fd, target.found.folder, target.found.leaf));
        const int error = errno;
        if (fd >= 0 && fd != unnamed) {
            close(fd);
        }
        if (named) {
            close(unnamed);
        } else {
            posix_files::hand_back(lpExistingFileName, unnamed);
        }
        errno = error;
        if (!named) {
            return posix_files::fail_from_errno(ERROR_ACCESS_DENIED);
        }
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (renameat(AT_FDCWD, lpExistingFileName, target.found.folder, target.found.leaf) != 0) {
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
