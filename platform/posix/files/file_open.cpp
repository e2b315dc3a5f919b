#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/file_handle.h"
#include "platform/posix/files/held_descriptors.h"
#include "platform/posix/files/path_walk.h"
#include "platform/posix/files/unnamed_files.h"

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
            // CREATE_ALWAYS cuts the file only after the lock is held.
            return flags | O_CREAT;
        case OPEN_EXISTING:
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

HANDLE handle_for(int fd, bool regular, bool held_stream, int unnamed_record) {
    open_file* file = static_cast<open_file*>(std::malloc(sizeof(open_file)));
    if (file == nullptr) {
        return fail_open(fd, ERROR_NOT_ENOUGH_MEMORY);
    }
    file->fd = fd;
    file->regular = regular;
    file->held_stream = held_stream;
    file->unnamed_record = unnamed_record;
    SetLastError(ERROR_SUCCESS);
    return file;
}

// A descriptor the process holds, opened by one of its names: a copy of the
// descriptor, so that the data goes where the descriptor points, at its
// offset and with its append mode, as a shell redirection set it up. Being
// there already, it is never created anew, cut or locked.
HANDLE open_held(int held, DWORD access, DWORD disposition) {
    if (disposition == CREATE_NEW) {
        return fail_open(-1, ERROR_FILE_EXISTS);
    }
    const int mode = fcntl(held, F_GETFL) & O_ACCMODE;
    const bool readable = mode == O_RDONLY || mode == O_RDWR;
    const bool writable = mode == O_WRONLY || mode == O_RDWR;
    if (((access & GENERIC_READ) && !readable) || ((access & GENERIC_WRITE) && !writable)) {
        return fail_open(-1, ERROR_ACCESS_DENIED);
    }
    const int fd = fcntl(held, F_DUPFD_CLOEXEC, 0);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        return fail_open(fd, posix_files::error_from_errno(errno, ERROR_ACCESS_DENIED));
    }
    return handle_for(fd, S_ISREG(info.st_mode), true, -1);
}

int open_to_read(LPCSTR name, int flags) {
    int fd;
    do {
        fd = open(name, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opened to be written, or asked about before it is replaced, a name is
// followed as files/path_walk.h says: a link or existing file planted in a
// shared sticky folder is refused, and the file is opened in the folder that
// was checked, never through a link swapped in meanwhile.
int open_to_write(LPCSTR name, int flags) {
    posix_files::place found;
    if (!posix_files::find_place(name, &found)) {
        return -1;
    }
    int fd = -1;
    if (posix_files::existing_file_refused(found)) {
        errno = EACCES;
    } else if (!found.exists && (flags & O_CREAT) == 0) {
        errno = ENOENT;
    } else {
        do {
            fd = openat(found.folder, found.leaf, flags | O_NOFOLLOW, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    struct stat info;
    if (fd >= 0 && (flags & O_PATH) != 0 && (fstat(fd, &info) != 0 || S_ISLNK(info.st_mode))) {
        close(fd);  // a link swapped in since the name was checked
        fd = -1;
        errno = ELOOP;
    }
    const int error = errno;
    posix_files::close_place(&found);
    errno = error;
    return fd;
}

// A new file that gets its name only when it is complete, or
// INVALID_HANDLE_VALUE with `refused` set when the file system cannot make
// one.
HANDLE create_unnamed_file(LPCSTR name, int flags, bool* refused) {
    int record = -1;
    const int fd = posix_files::create_unnamed(name, flags, &record);
    *refused = fd < 0 && errno == EOPNOTSUPP;
    if (fd < 0) {
        return fail_open(-1, posix_files::error_from_errno(errno, ERROR_ACCESS_DENIED));
    }
    HANDLE handle = handle_for(fd, true, false, record);
    if (handle == INVALID_HANDLE_VALUE) {
        posix_files::drop_unnamed(name);
        posix_files::keep_after_close(record);
    }
    return handle;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    (void)lpSecurityAttributes;
    (void)hTemplateFile;
    (void)dwFlagsAndAttributes;  // FILE_ATTRIBUTE_NORMAL is all a file here can have
    bool valid = false;
    const int flags = open_flags_for(dwDesiredAccess, dwCreationDisposition, &valid);
    if (lpFileName == nullptr || !valid) {
        return fail_open(-1, ERROR_INVALID_PARAMETER);
    }
    // Written to or asked about, a held descriptor's name means the
    // descriptor. Read, it opens the file anew from its start, as the
    // system opens such a name: an input behind /dev/stdin is read whole.
    const int held = dwDesiredAccess == GENERIC_READ ? -1 : posix_files::held_descriptor_named(lpFileName);
    if (held >= 0) {
        return open_held(held, dwDesiredAccess, dwCreationDisposition);
    }
    // A new file of this process still waiting unnamed is there under its name.
    if (!posix_files::name_now(lpFileName)) {
        return fail_open(-1, posix_files::error_from_errno(errno, ERROR_ACCESS_DENIED));
    }
    if (dwCreationDisposition == CREATE_NEW && (dwDesiredAccess & GENERIC_WRITE)) {
        bool refused = false;
        HANDLE unnamed = create_unnamed_file(lpFileName, flags, &refused);
        if (!refused) {
            return unnamed;
        }
    }
    const int fd =
        dwDesiredAccess == GENERIC_READ ? open_to_read(lpFileName, flags) : open_to_write(lpFileName, flags);
    if (fd < 0) {
        return fail_open(-1, posix_files::error_from_errno(errno, ERROR_ACCESS_DENIED));
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        return fail_open(fd, posix_files::error_from_errno(errno, ERROR_ACCESS_DENIED));
    }
    if (S_ISDIR(info.st_mode)) {
        return fail_open(fd, ERROR_ACCESS_DENIED);
    }
    const bool regular = S_ISREG(info.st_mode);
    if (regular && dwShareMode == 0 && (dwDesiredAccess & (GENERIC_READ | GENERIC_WRITE))) {
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            return fail_open(fd, ERROR_SHARING_VIOLATION);
        }
    }
    const bool cut = dwCreationDisposition == CREATE_ALWAYS;
    if (cut && regular && ftruncate(fd, 0) != 0) {
        return fail_open(fd, posix_files::error_from_errno(errno, ERROR_ACCESS_DENIED));
    }
    return handle_for(fd, regular, false, -1);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    open_file* file = posix_files::file_of(hObject);
    if (file == nullptr) {
        return FALSE;
    }
    // A new unnamed file waits, open, for its name (files/unnamed_files.h).
    if (file->unnamed_record >= 0 && posix_files::keep_after_close(file->unnamed_record)) {
        std::free(file);
        return TRUE;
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
