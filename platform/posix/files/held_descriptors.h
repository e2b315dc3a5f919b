// The names under which a process reaches the descriptors it already holds.
#ifndef CPCONV_PLATFORM_POSIX_FILES_HELD_DESCRIPTORS_H
#define CPCONV_PLATFORM_POSIX_FILES_HELD_DESCRIPTORS_H

namespace posix_files {

// Whether `path` is spelled as a name of one of the process's own
// descriptors: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N or /proc/PID/fd/N with this
// process's id, whether or not it holds that descriptor.
bool names_a_descriptor(const char* path);

// The descriptor that `path` names, spelled so or reached through symbolic
// links whose text spells so, when the process holds it open; -1 for any
// other path.
int held_descriptor_named(const char* path);

}  // namespace posix_files

#endif
