/*
 * Cuts the path's text at its last slash, without asking the file system or resolving links.
 */
#include "platform/posix/files/path_parts.h"

#include <cerrno>
#include <cstring>

namespace posix_files {

bool directory_of(const char* path, char* directory, std::size_t bytes) {
    const char* slash = std::strrchr(path, '/');
    const char* start = path;
    std::size_t length = 0;
    if (slash == nullptr) {
        start = ".";
        length = 1;
    } else if (slash == path) {
        length = 1;
    } else {
        // "/a/b" gives 2, so "/a" is copied without its slash.
        length = static_cast<std::size_t>(slash - path);
    }
    // Equality fails too, since the terminating null needs a byte.
    if (length >= bytes) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(directory, start, length);
    directory[length] = '\0';
    return true;
}

}  // namespace posix_files
