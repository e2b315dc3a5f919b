#include "platform/posix/notice/terminal_lock.h"

#include <cerrno>
#include <climits>
#include <initializer_list>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace terminal_lock {
namespace {

// /dev/tty: opening it gives the caller's controlling terminal, but every
// process's descriptor of it refers to this one node.
bool is_dev_tty(dev_t device) {
    return major(device) == 5 && minor(device) == 0;
}

// The device number of the terminal itself behind `terminal`, also where it
// was opened as /dev/tty.
bool real_device(int terminal, dev_t& device) {
#ifdef TIOCGDEV
    unsigned int number = 0;
    if (ioctl(terminal, TIOCGDEV, &number) == 0) {
        device = static_cast<dev_t>(number);
        return !is_dev_tty(device);
    }
#endif
    struct stat status {};
    if (fstat(terminal, &status) != 0 || !S_ISCHR(status.st_mode) || is_dev_tty(status.st_rdev)) {
        return false;
    }
    device = status.st_rdev;
    return true;
}

// The node at `name`, open, where it is the device `device`; else -1.
int open_if_device(const char* name, dev_t device) {
    const int node = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (node < 0) {
        return -1;
    }
    struct stat status {};
    if (fstat(node, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device) {
        return node;
    }
    close(node);
    return -1;
}

// Linux numbers pseudo-terminal N as major 136 + N / 256, minor N % 256.
constexpr unsigned int FIRST_PTS_MAJOR = 136;
constexpr unsigned int PTS_MAJORS = 8;

// Opens the device node of `device` by the name a standard stream knows it
// by (xargs -o gives standard input as /dev/tty, but leaves the other two),
// or else, for a pseudo-terminal, by its name in /dev/pts.
int open_device_node(dev_t device) {
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        char name[PATH_MAX];
        if (ttyname_r(stream, name, sizeof name) == 0) {
            const int node = open_if_device(name, device);
            if (node >= 0) {
                return node;
            }
        }
    }
    if (major(device) >= FIRST_PTS_MAJOR && major(device) < FIRST_PTS_MAJOR + PTS_MAJORS) {
        const std::string name =
            "/dev/pts/" + std::to_string((major(device) - FIRST_PTS_MAJOR) * 256 + minor(device));
        return open_if_device(name.c_str(), device);
    }
    return -1;
}

}  // namespace

int acquire(int terminal) {
    dev_t device = 0;
    if (!real_device(terminal, device)) {
        return -1;
    }
    const int node = open_device_node(device);
    if (node < 0) {
        return -1;
    }
    // EINTR: a handled signal (none is set up yet, but a caller's may be);
    // the wait goes on.
    while (flock(node, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(node);
            return -1;
        }
    }
    return node;
}

void release(int lock) {
    if (lock >= 0) {
        close(lock);
    }
}

}  // namespace terminal_lock
