#include "platform/posix/files/held_descriptors.h"

#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/path_walk.h"

namespace posix_files {

namespace {

struct standard_name {
    const char* path;
    int descriptor;
};

const standard_name STANDARD_NAMES[] = {
    {"/dev/stdin", 0},
    {"/dev/stdout", 1},
    {"/dev/stderr", 2},
};

// Directories whose entries are the descriptors of the process itself.
const char* const OWN_DESCRIPTOR_DIRECTORIES[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"};

// The text after `prefix` at the start of `text`, or null.
const char* after(const char* text, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return text != nullptr && std::strncmp(text, prefix, length) == 0 ? text + length : nullptr;
}

// The value of the decimal digits from `begin` up to `end`, or -1 when there
// are none, anything else is there, or the value does not fit an int.
long long number_between(const char* begin, const char* end) {
    if (begin == nullptr || begin == end) {
        return -1;
    }
    long long value = 0;
    for (const char* digit = begin; digit != end; ++digit) {
        if (*digit < '0' || *digit > '9' || value > INT_MAX / 10) {
            return -1;
        }
        value = value * 10 + (*digit - '0');
    }
    return value <= INT_MAX ? value : -1;
}

long long number_of(const char* digits) {
    return digits == nullptr ? -1 : number_between(digits, digits + std::strlen(digits));
}

// The descriptor number the name spells, held or not; -1 for other names.
long long descriptor_spelled(const char* path) {
    for (const standard_name& name : STANDARD_NAMES) {
        if (std::strcmp(path, name.path) == 0) {
            return name.descriptor;
        }
    }
    for (const char* directory : OWN_DESCRIPTOR_DIRECTORIES) {
        const long long descriptor = number_of(after(path, directory));
        if (descriptor >= 0) {
            return descriptor;
        }
    }
    // /proc/PID/fd/N with this process's own id.
    const char* process = after(path, "/proc/");
    const char* slash = process == nullptr ? nullptr : std::strchr(process, '/');
    if (slash == nullptr || number_between(process, slash) != getpid()) {
        return -1;
    }
    return number_of(after(slash, "/fd/"));
}

}  // namespace

bool names_a_descriptor(const char* path) {
    return descriptor_spelled(path) >= 0;
}

int held_descriptor_named(const char* path) {
    long long descriptor = descriptor_spelled(path);
    char target[PATH_MAX];
    struct stat info;
    place found;
    if (descriptor < 0 && lstat(path, &info) == 0 && S_ISLNK(info.st_mode) &&
        find_place(path, &found, names_a_descriptor, target)) {
        if (found.folder < 0) {
            descriptor = descriptor_spelled(target);
        }
        close_place(&found);
    }
    if (descriptor < 0 || fcntl(static_cast<int>(descriptor), F_GETFD) < 0) {
        return -1;
    }
    return static_cast<int>(descriptor);
}

}  // namespace posix_files
