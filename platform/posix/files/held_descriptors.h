// The names under which a process reaches the descriptors it already holds.
#ifndef CPCONV_PLATFORM_POSIX_FILES_HELD_DESCRIPTORS_H
#define CPCONV_PLATFORM_POSIX_FILES_HELD_DESCRIPTORS_H

namespace posix_files {

// The descriptor that `path` names when it is /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N or
// /proc/PID/fd/N with this process's id, spelled just so, and the process
// holds that descriptor open; -1 for any other path.
int held_descriptor_named(const char* path);

}  // namespace posix_files

#endif
