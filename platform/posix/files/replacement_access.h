// What a replacement takes over from the file it replaces.
//
// A new file that replaces an output takes, before it gets its name, the
// replaced file's access and attributes: its mode, its owner and group as
// far as the system allows (the group alone where the owner cannot be
// given: a member of the group keeps it), its POSIX ACL and its extended
// attributes. It is never readable or writable by anyone the old file
// refused; where that cannot be ensured the replacement fails and nothing
// changes.
#ifndef CPCONV_PLATFORM_POSIX_FILES_REPLACEMENT_ACCESS_H
#define CPCONV_PLATFORM_POSIX_FILES_REPLACEMENT_ACCESS_H

#include <sys/stat.h>

namespace posix_files {

// Gives the new file open as `replacement` the access and attributes of the
// old file open as `replaced` (for reading, or O_PATH), whose status is
// `old`. False, with errno set (EPERM when the access cannot be carried
// over without widening it), when it cannot; the new file is then to be
// dropped.
bool carry_access(int replaced, const struct stat& old, int replacement);

}  // namespace posix_files

#endif
