// One box at a time on a terminal: the lock that runs sharing a terminal
// (xargs -o -P8, a shell loop of background jobs brought to the front) take
// in turn before they change its modes.
#ifndef CPCONV_PLATFORM_POSIX_NOTICE_TERMINAL_LOCK_H
#define CPCONV_PLATFORM_POSIX_NOTICE_TERMINAL_LOCK_H

namespace terminal_lock {

// Waits until no other process holds the lock of the terminal `terminal`
// (an open controlling terminal, /dev/tty included) and takes it. Returns the
// descriptor that holds it, to be given to release(), or -1 where the
// terminal's own device cannot be found or opened by this user (after su,
// say): then there is nothing to queue on, and the box goes on without.
//
// The lock is flock() on the terminal's device node itself (/dev/pts/N,
// /dev/ttyN), never on /dev/tty, which every terminal shares, nor on a lock
// file: only a user who may open the device can take it, so nobody else can
// hold another user's boxes back, and the kernel lets it go when the holder
// ends in any way. A signal while it waits ends or stops the process as it
// would anywhere else: nothing of the terminal has been touched yet.
int acquire(int terminal);

// Gives the lock back; -1 is no lock.
void release(int lock);

}  // namespace terminal_lock

#endif
