#include "platform/posix/files/path_walk.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace posix_files {

namespace {

// As many links as Linux follows in resolving one path.
constexpr int MOST_LINKS = 40;
// The file system type of /proc (statfs f_type).
constexpr long PROC_FILE_SYSTEM = 0x9fa0;

// A sticky folder that others may write, such as /tmp: one where anybody
// may plant a name.
bool shared_sticky(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// Planted by someone else: owned by neither the user nor the folder's owner.
bool planted(const struct stat& folder, const struct stat& entry) {
    const uid_t user = geteuid();
    return shared_sticky(folder) && entry.st_uid != user && entry.st_uid != folder.st_uid;
}

// Opens the folder that holds `path`, taken from `base`, and copies its last
// name into `leaf` (PATH_MAX bytes).
int open_folder_of(int base, const char* path, char* leaf) {
    const std::size_t length = std::strlen(path);
    if (length == 0) {
        errno = ENOENT;
        return -1;
    }
    if (length >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const char* slash = std::strrchr(path, '/');
    const char* name = slash == nullptr ? path : slash + 1;
    if (*name == '\0') {
        errno = EISDIR;  // "dir/": a folder, never a file to write
        return -1;
    }
    char folder[PATH_MAX];
    if (slash == nullptr) {
        std::memcpy(folder, ".", 2);
    } else {
        const std::size_t folder_length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
        std::memcpy(folder, path, folder_length);
        folder[folder_length] = '\0';
    }
    std::memcpy(leaf, name, std::strlen(name) + 1);
    int fd;
    do {
        fd = openat(base, folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool in_proc(int folder) {
    struct statfs system;
    return fstatfs(folder, &system) == 0 && system.f_type == PROC_FILE_SYSTEM;
}

bool fail_walk(int folder, int error) {
    if (folder >= 0) {
        close(folder);
    }
    errno = error;
    return false;
}

}  // namespace

bool find_place(const char* path, place* found, bool (*spelled)(const char* text), char* stopped_at) {
    found->folder = -1;
    found->exists = false;
    int folder = open_folder_of(AT_FDCWD, path, found->leaf);
    if (folder < 0) {
        return false;
    }
    for (int links = 0; links <= MOST_LINKS; ++links) {
        if (std::strlen(found->leaf) > NAME_MAX) {
            found->folder = folder;
            return true;
        }
        if (fstatat(folder, found->leaf, &found->info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return fail_walk(folder, errno);
            }
            found->folder = folder;
            return true;
        }
        if (!S_ISLNK(found->info.st_mode)) {
            found->exists = true;
            found->folder = folder;
            return true;
        }
        // The kernel's own rule for following a link (fs.protected_symlinks),
        // applied whatever the machine's setting.
        struct stat folder_info;
        if (fstat(folder, &folder_info) != 0) {
            return fail_walk(folder, errno);
        }
        if (planted(folder_info, found->info) || in_proc(folder)) {
            return fail_walk(folder, EACCES);
        }
        char text[PATH_MAX];
        const ssize_t length = readlinkat(folder, found->leaf, text, sizeof text - 1);
        if (length < 0) {
            return fail_walk(folder, errno);
        }
        text[length] = '\0';
        if (spelled != nullptr && spelled(text)) {
            close(folder);
            std::memcpy(stopped_at, text, static_cast<std::size_t>(length) + 1);
            return true;
        }
        // A relative link goes on from the folder that holds it, an absolute
        // one from the root: openat ignores the folder for an absolute name.
        const int next = open_folder_of(folder, text, found->leaf);
        close(folder);
        if (next < 0) {
            return false;
        }
        folder = next;
    }
    return fail_walk(folder, ELOOP);
}

int open_folder(const char* path, char* leaf) {
    return open_folder_of(AT_FDCWD, path, leaf);
}

void close_place(place* found) {
    if (found->folder >= 0) {
        close(found->folder);
        found->folder = -1;
    }
}

bool existing_file_refused(const place& found) {
    // The kernel's rule for opening an existing file to write it
    // (fs.protected_regular, fs.protected_fifos), applied whatever the
    // machine's setting, and to replacing it as well.
    struct stat folder_info;
    if (!found.exists || !(S_ISREG(found.info.st_mode) || S_ISFIFO(found.info.st_mode))) {
        return false;
    }
    return fstat(found.folder, &folder_info) != 0 || planted(folder_info, found.info);
}

}  // namespace posix_files
