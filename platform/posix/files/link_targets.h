// Where a chain of symbolic links leads, whether or not anything is there.
#ifndef CPCONV_PLATFORM_POSIX_FILES_LINK_TARGETS_H
#define CPCONV_PLATFORM_POSIX_FILES_LINK_TARGETS_H

#include <cstddef>

namespace posix_files {

// Copies into `target` (of `bytes` bytes) the name that `path` leads to:
// `path` itself when it is not a symbolic link, otherwise the name at the
// end of its chain of links, which need not exist (a dangling link). A
// relative link is taken from the directory that holds it. False, with
// errno set, after more links than the system follows in one path (ELOOP),
// at a link of /proc, which stands for an open file and names none (EACCES),
// when a name does not fit (ENAMETOOLONG), or when a name of the chain
// cannot be looked at (ENOTDIR, EACCES, ELOOP...; a missing name is the end
// of the chain, not an error).
// With `stop_at`, the chain ends at the first name for which it is true.
bool follow_links(const char* path, char* target, std::size_t bytes,
                  bool (*stop_at)(const char* name) = nullptr);

}  // namespace posix_files

#endif
