// The messages of the C library (strerror), in English whatever the locale's
// messages are, as the rest of the program speaks English.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "detect/system_message.h"

namespace {

// The errno that the platform layer turned into `error`, or EIO for the
// codes that stand for an error the system did not name.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return ENOENT;
        case ERROR_PATH_NOT_FOUND:
            return ENOTDIR;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_NOT_ENOUGH_MEMORY:
            return ENOMEM;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        default:
            return EIO;
    }
}

}  // namespace

std::string open_failure_text(const char* path, DWORD error) {
    // The layer's codes lump several causes together (a directory and a
    // file without read permission are both ERROR_ACCESS_DENIED; a missing
    // directory, a loop of links and a name too long are all
    // ERROR_PATH_NOT_FOUND): the file's own state tells them apart.
    struct stat info;
    if (stat(path, &info) != 0) {
        return std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return std::strerror(EISDIR);
    }
    return std::strerror(errno_of(error));
}

std::string read_failure_text(DWORD error) {
    return std::strerror(errno_of(error));
}

std::string write_failure_text(int error_number, DWORD) {
    // The C library's errno is the system's own here.
    return error_number != 0 ? std::strerror(error_number) : "write error";
}
