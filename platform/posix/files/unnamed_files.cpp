#include "platform/posix/files/unnamed_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/path_walk.h"

namespace posix_files {

namespace {

// What a record holds. Only the party that moves a record out of OPEN or
// CLOSED owns it next: CloseHandle, DeleteFileA (from a signal handler too,
// which runs on the program's only thread) or whoever names the file.
enum record_state : int {
    FREE,
    FILLING,  // being set up by create_unnamed
    OPEN,     // its handle is open
    CLOSED,   // its handle is closed; the record holds the descriptor
    DROPPED,  // deleted while its handle is open; CloseHandle frees it
    TAKEN,    // being named or dropped
};

struct unnamed_record {
    std::atomic<int> state;
    int fd;
    char name[PATH_MAX];
};

constexpr int MOST_UNNAMED = 8;
unnamed_record g_records[MOST_UNNAMED];
static_assert(std::atomic<int>::is_always_lock_free, "changed in a signal handler");

bool move(unnamed_record& record, int from, int to) {
    return record.state.compare_exchange_strong(from, to);
}

// The record in `from` holding `name`, moved to `to`; null when none.
unnamed_record* claim(const char* name, int from, int to) {
    for (unnamed_record& record : g_records) {
        if (record.state.load() == from && std::strcmp(record.name, name) == 0 && move(record, from, to)) {
            return &record;
        }
    }
    return nullptr;
}

// A kernel before O_TMPFILE, or a file system that cannot make unnamed
// files, refuses in one of these ways.
bool refused_by_file_system(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A process that ends normally leaves its waiting files under their names,
// as it would have left named ones.
void name_all_at_exit() {
    for (unnamed_record& record : g_records) {
        if (move(record, CLOSED, TAKEN)) {
            link_unnamed(record.fd, record.name);
            close(record.fd);
            record.state.store(FREE);
        }
    }
}

}  // namespace

int create_unnamed(const char* name, int flags, int* record_number) {
    if (std::strlen(name) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    char leaf[PATH_MAX];
    const int folder = open_folder(name, leaf);
    if (folder < 0) {
        return -1;
    }
    struct stat existing;
    // As with O_EXCL, a symbolic link at the name, dangling or not, is there.
    // A name too long to be there is no obstacle: the file has none yet.
    const bool there = fstatat(folder, leaf, &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (there || (errno != ENOENT && errno != ENAMETOOLONG)) {
        const int error = there ? EEXIST : errno;
        close(folder);
        errno = error;
        return -1;
    }
    unnamed_record* record = nullptr;
    for (unnamed_record& candidate : g_records) {
        if (move(candidate, FREE, FILLING)) {
            record = &candidate;
            break;
        }
    }
    if (record == nullptr) {
        close(folder);
        errno = EOPNOTSUPP;
        return -1;
    }
    static const bool exit_hook = std::atexit(name_all_at_exit) == 0;
    (void)exit_hook;
    const int fd = open_unnamed_in(folder, flags);
    const int error = errno;
    close(folder);
    if (fd < 0) {
        record->state.store(FREE);
        errno = error;
        return -1;
    }
    std::memcpy(record->name, name, std::strlen(name) + 1);
    record->fd = fd;
    record->state.store(OPEN);
    *record_number = static_cast<int>(record - g_records);
    return fd;
}

int open_unnamed_in(int folder, int flags) {
    // Without O_EXCL, so that the file can be linked.
    const int unnamed_flags = (flags & (O_ACCMODE | O_CLOEXEC | O_NOCTTY)) | O_TMPFILE;
    int fd;
    do {
        fd = openat(folder, ".", unnamed_flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && refused_by_file_system(errno)) {
        errno = EOPNOTSUPP;
    }
    return fd;
}

bool keep_after_close(int record_number) {
    unnamed_record& record = g_records[record_number];
    if (move(record, OPEN, CLOSED)) {
        return true;
    }
    record.state.store(FREE);  // DROPPED: the caller closes the descriptor
    return false;
}

int take_unnamed(const char* name) {
    unnamed_record* record = claim(name, CLOSED, TAKEN);
    if (record == nullptr) {
        return -1;
    }
    const int fd = record->fd;
    record->state.store(FREE);
    return fd;
}

void hand_back(const char* name, int fd) {
    for (unnamed_record& record : g_records) {
        if (move(record, FREE, FILLING)) {
            std::memcpy(record.name, name, std::strlen(name) + 1);
            record.fd = fd;
            record.state.store(CLOSED);
            return;
        }
    }
    close(fd);  // a record it just left is free unless another file took it
}

bool link_unnamed(int fd, const char* link_name) {
    return link_unnamed_at(fd, AT_FDCWD, link_name);
}

bool link_unnamed_at(int fd, int folder, const char* leaf) {
    char own_entry[40];
    std::snprintf(own_entry, sizeof own_entry, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, own_entry, folder, leaf, AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    // Without /proc only a process allowed to reach any file by its
    // descriptor (CAP_DAC_READ_SEARCH) can link one.
    return errno == ENOENT && linkat(fd, "", folder, leaf, AT_EMPTY_PATH) == 0;
}

bool name_now(const char* name) {
    const int fd = take_unnamed(name);
    if (fd < 0) {
        return true;
    }
    const bool linked = link_unnamed(fd, name);
    const int error = errno;
    close(fd);
    errno = error;
    return linked;
}

bool drop_unnamed(const char* name) {
    if (claim(name, OPEN, DROPPED) != nullptr) {
        return true;
    }
    unnamed_record* record = claim(name, CLOSED, TAKEN);
    if (record == nullptr) {
        return false;
    }
    close(record->fd);
    record->state.store(FREE);
    return true;
}

}  // namespace posix_files
