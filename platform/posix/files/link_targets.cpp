#include "platform/posix/files/link_targets.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/posix/files/path_parts.h"

namespace posix_files {

namespace {

// As many links as Linux follows in resolving one path.
constexpr int MOST_LINKS = 40;
// The file system type of /proc (statfs f_type).
constexpr long PROC_FILE_SYSTEM = 0x9fa0;

// Whether the link at `path` lives in /proc, where a link (/proc/self/fd/N,
// /proc/self/cwd...) stands for an open file or a process, and its text,
// such as "#123 (deleted)" after a directory or "pipe:[42]", is no name to create.
bool is_process_link(const char* path) {
    const int fd = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct statfs system;
    const bool in_proc = fstatfs(fd, &system) == 0 && system.f_type == PROC_FILE_SYSTEM;
    close(fd);
    return in_proc;
}

bool copy_name(const char* name, char* target, std::size_t bytes) {
    const std::size_t length = std::strlen(name);
    if (length >= bytes) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(target, name, length + 1);
    return true;
}

// The name a link at `link` holding `content` points to.
bool joined(const char* link, const char* content, char* target, std::size_t bytes) {
    if (content[0] == '/') {
        return copy_name(content, target, bytes);
    }
    char directory[PATH_MAX];
    if (!directory_of(link, directory, sizeof directory)) {
        return false;
    }
    const std::size_t directory_length = std::strlen(directory);
    const std::size_t content_length = std::strlen(content);
    if (directory_length + 1 + content_length >= bytes) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(target, directory, directory_length);
    target[directory_length] = '/';
    std::memcpy(target + directory_length + 1, content, content_length + 1);
    return true;
}

}  // namespace

bool follow_links(const char* path, char* target, std::size_t bytes, bool (*stop_at)(const char* name)) {
    char current[PATH_MAX];
    if (!copy_name(path, current, sizeof current)) {
        return false;
    }
    for (int links = 0; links <= MOST_LINKS; ++links) {
        struct stat info;
        const bool present = lstat(current, &info) == 0;
        if (!present && errno != ENOENT) {
            return false;
        }
        if (!present || !S_ISLNK(info.st_mode) || (stop_at != nullptr && stop_at(current))) {
            return copy_name(current, target, bytes);
        }
        if (is_process_link(current)) {
            errno = EACCES;
            return false;
        }
        char content[PATH_MAX];
        const ssize_t length = readlink(current, content, sizeof content - 1);
        if (length < 0) {
            return false;
        }
        content[length] = '\0';
        char next[PATH_MAX];
        if (!joined(current, content, next, sizeof next)) {
            return false;
        }
        std::memcpy(current, next, std::strlen(next) + 1);
    }
    errno = ELOOP;
    return false;
}

}  // namespace posix_files
