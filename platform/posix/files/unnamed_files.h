// New files that have no name until they are complete.
//
// A file created unnamed (O_TMPFILE) in the directory it belongs in is
// invisible to everyone until it is linked under a name: a process that
// dies while it writes one, even by SIGKILL, or a machine that loses power,
// leaves nothing behind. CreateFileA creates its CREATE_NEW files so. Once
// its handle is closed such a file waits, still unnamed, for what the
// program does with its name: MoveFileExA and ReplaceFileA link it straight
// where it goes, DeleteFileA drops it, any other use of the name (and the
// end of the process) links it under the name it was created with.
//
// A few such files are tracked at a time, each with its name in a fixed
// record, so that a signal handler can drop one without allocating.
#ifndef CPCONV_PLATFORM_POSIX_FILES_UNNAMED_FILES_H
#define CPCONV_PLATFORM_POSIX_FILES_UNNAMED_FILES_H

namespace posix_files {

// Opens a new file with no name in the directory of `name`, for the access
// in `flags` (O_WRONLY or O_RDWR; O_CLOEXEC kept), mode 0666 less the umask,
// and records it under `name`. The descriptor and its record number in
// *record, or -1 with errno set: EEXIST when something is at `name` already,
// EOPNOTSUPP when the file system cannot make unnamed files or no record is
// free, so that the caller creates the named file instead; the other errors
// are those of creating a file there.
int create_unnamed(const char* name, int flags, int* record);

// Opens a new unnamed file in the folder held open as `folder`, for the
// access in `flags`, mode 0666 less the umask; not recorded. -1 with errno
// set (EOPNOTSUPP when the file system cannot make one).
int open_unnamed_in(int folder, int flags);

// The handle of the record's file is being closed: true when the file waits
// on, its descriptor now the record's; false when its name was dropped
// meanwhile, and the caller closes the descriptor.
bool keep_after_close(int record);

// A closed unnamed file recorded under `name`, taken out of its record: its
// descriptor, or -1 when there is none. The caller links it or hands it back.
int take_unnamed(const char* name);

// Gives a descriptor that take_unnamed returned back to its record, as it was.
void hand_back(const char* name, int fd);

// Links a descriptor that take_unnamed returned as `link_name`; false, with
// errno set, when that fails (EEXIST when the name is taken).
bool link_unnamed(int fd, const char* link_name);

// Links a descriptor that take_unnamed returned as `leaf` in the folder
// held open as `folder` (AT_FDCWD: `leaf` is a path); as link_unnamed.
bool link_unnamed_at(int fd, int folder, const char* leaf);

// Links the closed unnamed file recorded under `name`, if there is one,
// under that name. False, with errno set, only when that fails.
bool name_now(const char* name);

// Drops the unnamed file recorded under `name`, if there is one, so that it
// is never named: true when there was one. Safe in a signal handler.
bool drop_unnamed(const char* name);

}  // namespace posix_files

#endif
