#include "platform/posix/files/replacement_access.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/xattr.h>
#include <unistd.h>

namespace posix_files {

namespace {

// Where the old file is open only by O_PATH, the xattr calls that take a
// descriptor refuse it (EBADF); its entry under /proc reaches the same file
// by a short name, however deep it lies.
struct attribute_source {
    int fd;
    char entry[40];
};

ssize_t list_names(attribute_source& source, char* names, std::size_t bytes) {
    const ssize_t got = flistxattr(source.fd, names, bytes);
    return got < 0 && errno == EBADF ? listxattr(source.entry, names, bytes) : got;
}

ssize_t value_of(attribute_source& source, const char* name, void* value, std::size_t bytes) {
    const ssize_t got = fgetxattr(source.fd, name, value, bytes);
    return got < 0 && errno == EBADF ? getxattr(source.entry, name, value, bytes) : got;
}

bool no_attributes(int error) {
    return error == ENOTSUP || error == ENODATA;
}

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

constexpr const char ACCESS_ACL[] = "system.posix_acl_access";
constexpr const char CAPABILITIES[] = "security.capability";

bool in_group(gid_t group) {
    if (getegid() == group) {
        return true;
    }
    gid_t groups[256];
    const int count = getgroups(256, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] == group) {
            return true;
        }
    }
    return false;
}

// The rule where the owner or the group cannot be kept: the mode stays the
// old file's, and each person who moves from one class of the mode to
// another gets no more than before. The old owner falls to the group or the
// others; the user, who could write the old file through its group or the
// others, becomes the owner; where the group changes, the members of the new
// group had the others' bits and those of the old group get them now.
// Set-user-ID and set-group-ID never go to a file of another owner or group
// than the one they were set for.
bool access_not_wider(const struct stat& old, bool owner_kept, bool group_kept) {
    const mode_t mode = old.st_mode & 07777;
    const mode_t owner_bits = (mode >> 6) & 7;
    const mode_t group_bits = (mode >> 3) & 7;
    const mode_t other_bits = mode & 7;
    if ((!owner_kept && (mode & S_ISUID)) || (!group_kept && (mode & S_ISGID))) {
        return false;
    }
    if (!owner_kept) {
        const mode_t user_had = in_group(old.st_gid) ? group_bits : other_bits;
        if ((group_bits & ~owner_bits) != 0 || (other_bits & ~owner_bits) != 0 ||
            (owner_bits & ~user_had) != 0) {
            return false;
        }
    }
    return group_kept || group_bits == other_bits;
}

// Copies one attribute. A security.* or trusted.* attribute the process may
// not set is no failure where the new file holds the same value already
// (a label the folder gives); file capabilities, like set-user-ID, go only
// to a file of the same owner, and only where they can be set: without them
// the file grants less, never more.
bool copy_attribute(const char* name, const char* value, std::size_t length, int replacement,
                    bool owner_kept) {
    if (std::strcmp(name, CAPABILITIES) == 0) {
        if (owner_kept) {
            (void)fsetxattr(replacement, name, value, length, 0);
        }
        return true;
    }
    if (fsetxattr(replacement, name, value, length, 0) == 0) {
        return true;
    }
    const int error = errno;
    if (starts_with(name, "security.") || starts_with(name, "trusted.")) {
        char present[256];
        const ssize_t got = fgetxattr(replacement, name, present, sizeof present);
        if (got == static_cast<ssize_t>(length) && std::memcmp(present, value, length) == 0) {
            return true;
        }
    }
    errno = error;
    return false;
}

// The old file's attribute names, NUL-separated, in *names (a block the
// caller frees) and their length in *length: 0 and no block when it has
// none or its file system keeps none. False, with errno set, when they
// cannot be read.
bool attribute_names(attribute_source& source, char** names, std::size_t* length) {
    *names = nullptr;
    *length = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t needed = list_names(source, nullptr, 0);
        if (needed <= 0) {
            return needed == 0 || no_attributes(errno);
        }
        *names = static_cast<char*>(std::malloc(static_cast<std::size_t>(needed)));
        if (*names == nullptr) {
            errno = ENOMEM;
            return false;
        }
        const ssize_t got = list_names(source, *names, static_cast<std::size_t>(needed));
        if (got >= 0) {
            *length = static_cast<std::size_t>(got);
            return true;
        }
        std::free(*names);
        *names = nullptr;
        if (errno != ERANGE) {  // ERANGE: one was added meanwhile
            return false;
        }
    }
    return false;
}

// Copies every attribute but the ACL; `acl` says whether the old file has one.
bool copy_attributes(attribute_source& source, int replacement, bool owner_kept, bool* acl) {
    *acl = false;
    char* names = nullptr;
    std::size_t length = 0;
    if (!attribute_names(source, &names, &length)) {
        return false;
    }
    bool copied = true;
    for (std::size_t at = 0; copied && at < length; at += std::strlen(names + at) + 1) {
        const char* name = names + at;
        if (std::strcmp(name, ACCESS_ACL) == 0) {
            *acl = true;
            continue;
        }
        static char value[65536];  // the most the system keeps in one attribute
        const ssize_t size = value_of(source, name, value, sizeof value);
        if (size < 0) {
            copied = errno == ENODATA;  // removed meanwhile
            continue;
        }
        copied = copy_attribute(name, value, static_cast<std::size_t>(size), replacement, owner_kept);
    }
    std::free(names);
    return copied;
}

}  // namespace

bool carry_access(int replaced, const struct stat& old, int replacement) {
    attribute_source source{replaced, {}};
    std::snprintf(source.entry, sizeof source.entry, "/proc/self/fd/%d", replaced);
    // The owner first: chown clears the set-user-ID and set-group-ID bits
    // that chmod then puts back. A user who cannot give the file to its old
    // owner may still give it the old group, being a member.
    struct stat now;
    if (fstat(replacement, &now) != 0) {
        return false;
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(replacement, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid) {
        (void)fchown(replacement, static_cast<uid_t>(-1), old.st_gid);
    }
    if (fstat(replacement, &now) != 0) {
        return false;
    }
    const bool owner_kept = now.st_uid == old.st_uid;
    const bool group_kept = now.st_gid == old.st_gid;
    const mode_t mode = old.st_mode & 07777;
    if (!access_not_wider(old, owner_kept, group_kept)) {
        errno = EPERM;
        return false;
    }
    // The attributes while the new file's own mode still lets its owner
    // write it; then the mode; then the ACL, which sets the mode's bits as
    // the old file had them (its mask as the group's bits).
    bool acl = false;
    if (!copy_attributes(source, replacement, owner_kept, &acl) || fchmod(replacement, mode) != 0) {
        return false;
    }
    if (acl) {
        // The named users and groups of an ACL stay right only with the
        // owner and group they were set beside.
        if (!owner_kept || !group_kept) {
            errno = EPERM;
            return false;
        }
        static char value[65536];
        const ssize_t size = value_of(source, ACCESS_ACL, value, sizeof value);
        if (size < 0 || fsetxattr(replacement, ACCESS_ACL, value, static_cast<std::size_t>(size), 0) != 0) {
            return false;
        }
    } else if (fremovexattr(replacement, ACCESS_ACL) != 0 && !no_attributes(errno)) {
        // An ACL the folder's default gave the new file, which the old
        // file did not have, would grant what the old one did not.
        return false;
    }
    if (fstat(replacement, &now) != 0) {
        return false;
    }
    if ((now.st_mode & 07777) != mode || now.st_uid != (owner_kept ? old.st_uid : geteuid()) ||
        (group_kept && now.st_gid != old.st_gid)) {
        errno = EPERM;
        return false;
    }
    return true;
}

}  // namespace posix_files
