// Where a path leads, found through the kernel on directories held open.
//
// The folder that holds a path's last name is opened (O_PATH), and that name
// is looked at within it. A symbolic link there is read on the held folder
// and followed from it: the folder of the link's text is opened relative to
// the held one and its last name looked at again, up to as many links as
// the system follows. Every later use of the place goes through the held
// folder with *at() calls, so that no name can be swapped between the check
// and the use: whatever is done happens in the folder that was checked.
//
// Links and existing files are taken as a careful system takes them,
// whatever fs.protected_symlinks and fs.protected_regular say on this
// machine: in a sticky folder that others may write, a link owned by neither
// the user nor the folder's owner is not followed, and an existing file (or
// FIFO) owned by neither is not written or replaced (EACCES).
#ifndef CPCONV_PLATFORM_POSIX_FILES_PATH_WALK_H
#define CPCONV_PLATFORM_POSIX_FILES_PATH_WALK_H

#include <climits>

#include <sys/stat.h>

namespace posix_files {

struct place {
    int folder = -1;      // held open (O_PATH | O_DIRECTORY); close_place releases it
    char leaf[PATH_MAX];  // the last name, within `folder`
    bool exists = false;  // something other than a symbolic link is there
    struct stat info;     // what is there, when it exists
};

// Finds where `path` leads, following symbolic links at its last name, also
// when the last one dangles (then `exists` is false and `leaf` is the name
// the last link gives). False, with errno set, after too many links (ELOOP),
// at a link or existing file the rules above refuse (EACCES), at a link of
// /proc, which stands for an open file and names none (EACCES), or when a
// folder on the way cannot be opened. A last name longer than the file
// system takes is not there: `exists` is false and its use fails later.
// With `spelled`, a link whose text it accepts ends the walk: true with
// `stopped_at` (PATH_MAX bytes) holding that text and `folder` -1.
bool find_place(const char* path, place* found, bool (*spelled)(const char* text) = nullptr,
                char* stopped_at = nullptr);

// Opens (O_PATH) the folder that holds `path` as written, following no link
// at its last name, which goes to `leaf` (PATH_MAX bytes); -1 with errno set.
int open_folder(const char* path, char* leaf);

// Releases the folder a place holds.
void close_place(place* found);

// Whether the rules above refuse to write over what `found` holds.
bool existing_file_refused(const place& found);

}  // namespace posix_files

#endif
