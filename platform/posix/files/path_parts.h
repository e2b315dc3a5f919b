// Pieces of path names, for the file services of the POSIX layer.
#ifndef CPCONV_PLATFORM_POSIX_FILES_PATH_PARTS_H
#define CPCONV_PLATFORM_POSIX_FILES_PATH_PARTS_H

#include <cstddef>

namespace posix_files {

// Copies into `directory` (of `bytes` bytes) the name of the directory that
// holds `path`, as written: "." for a bare name, "/" for a name in the root.
// False, with errno ENAMETOOLONG, when it does not fit.
bool directory_of(const char* path, char* directory, std::size_t bytes);

}  // namespace posix_files

#endif
