#include "platform/posix/notice/message_box_terminal.h"

#include <cerrno>
#include <csignal>
#include <vector>

#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/notice/box_layout.h"
#include "platform/posix/notice/message_box_text.h"
#include "platform/posix/notice/terminal_lock.h"

namespace message_box_terminal {
namespace {

// Sets without box-drawing characters (1251, ISO-8859-5) get an ASCII frame,
// not their best fit for them (1251's is a mix of dashes and letters).
box_layout::frame_chars frame_for(UINT code_page) {
    const box_layout::frame_chars lines = {u'\u250C', u'\u2510', u'\u2514', u'\u2518', u'\u2500', u'\u2502'};
    const std::u16string all = {lines.top_left,     lines.top_right,  lines.bottom_left,
                                lines.bottom_right, lines.horizontal, lines.vertical};
    if (message_box_text::writes_exactly(all, code_page)) {
        return lines;
    }
    return {u'+', u'+', u'+', u'+', u'-', u'|'};
}

// 0 where the terminal does not tell its width: then the box is not cut.
std::size_t terminal_columns(int terminal) {
    winsize size{};
    return ioctl(terminal, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// Each drawing goes below the last one: after a resize or a stop the old one
// may have been moved or cut by the terminal, and only a new one is whole.
void draw(int terminal, const std::u16string& caption, const std::u16string& text, UINT type,
          UINT code_page) {
    const std::size_t columns = terminal_columns(terminal);
    const std::vector<std::u16string> rows =
        box_layout::fits(columns) ? box_layout::rows(caption, text, type, frame_for(code_page), columns)
                                  : box_layout::plain_lines(caption, text, type);
    std::u16string screen = u"\n";
    for (const std::u16string& row : rows) {
        screen += row + u'\n';
    }
    message_box_text::write_text(terminal, message_box_text::to_code_page(screen, code_page));
}

// What the signal handlers share with the box; set only while it waits.
int g_terminal = -1;
termios g_saved_modes;
// Set while the box's own modes are on the terminal, so that only then a
// handler puts the saved ones back: a process stopped and continued in the
// background must not touch the terminal (that would stop it again).
volatile std::sig_atomic_t g_modes_changed = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_stop_asked = 0;

// Every signal whose default action ends the process and that can come from
// outside while the box waits (Ctrl+C, Ctrl+\, a hang-up, kill, a timer or a
// CPU limit): the modes go back before the process ends by it.
const int RESTORING_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr std::size_t RESTORING_COUNT = sizeof RESTORING_SIGNALS / sizeof RESTORING_SIGNALS[0];
struct sigaction g_saved_actions[RESTORING_COUNT];

void restore_and_reraise(int signal_number) {
    if (g_modes_changed) {
        tcsetattr(g_terminal, TCSANOW, &g_saved_modes);
    }
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void note_continued(int) {
    g_continued = 1;
}

void note_resized(int) {
    g_resized = 1;
}

void note_stop_asked(int) {
    g_stop_asked = 1;
}

// Handled only between two waits for a key, never inside a call that draws
// or changes the modes: blocked except while the box waits.
struct held_signal {
    int signal_number;
    void (*handler)(int);
};
const held_signal HELD_SIGNALS[] = {
    {SIGCONT, note_continued}, {SIGWINCH, note_resized}, {SIGTSTP, note_stop_asked}};
constexpr std::size_t HELD_COUNT = sizeof HELD_SIGNALS / sizeof HELD_SIGNALS[0];
struct sigaction g_saved_held_actions[HELD_COUNT];

void set_handler(int signal_number, void (*handler)(int), struct sigaction* saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, saved);
}

void set_handlers() {
    // A signal the run was started with ignored (trap '' INT) stays ignored:
    // it does not end the box either.
    for (std::size_t i = 0; i < RESTORING_COUNT; ++i) {
        sigaction(RESTORING_SIGNALS[i], nullptr, &g_saved_actions[i]);
        if (g_saved_actions[i].sa_handler != SIG_IGN) {
            set_handler(RESTORING_SIGNALS[i], restore_and_reraise, nullptr);
        }
    }
    for (std::size_t i = 0; i < HELD_COUNT; ++i) {
        set_handler(HELD_SIGNALS[i].signal_number, HELD_SIGNALS[i].handler, &g_saved_held_actions[i]);
    }
}

void put_back_handlers() {
    for (std::size_t i = 0; i < HELD_COUNT; ++i) {
        sigaction(HELD_SIGNALS[i].signal_number, &g_saved_held_actions[i], nullptr);
    }
    for (std::size_t i = 0; i < RESTORING_COUNT; ++i) {
        sigaction(RESTORING_SIGNALS[i], &g_saved_actions[i], nullptr);
    }
}

sigset_t held_signals() {
    sigset_t held;
    sigemptyset(&held);
    for (const held_signal& entry : HELD_SIGNALS) {
        sigaddset(&held, entry.signal_number);
    }
    return held;
}

// Echo and line editing off. The modes are read here, as they are now, each
// time the box takes the terminal: after Ctrl+Z and fg they are the ones the
// shell left, and those are what is put back.
void put_waiting_modes(int terminal) {
    if (g_modes_changed || tcgetattr(terminal, &g_saved_modes) != 0) {
        return;
    }
    termios waiting = g_saved_modes;
    waiting.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    waiting.c_cc[VMIN] = 1;
    waiting.c_cc[VTIME] = 0;
    g_modes_changed = 1;
    // TCSAFLUSH drops keys typed before the box appeared: only an Enter
    // pressed while it is on screen dismisses it.
    tcsetattr(terminal, TCSAFLUSH, &waiting);
}

void put_back_modes(int terminal) {
    if (g_modes_changed) {
        tcsetattr(terminal, TCSANOW, &g_saved_modes);
        g_modes_changed = 0;
    }
}

bool continued_meanwhile() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

// Lets `stop_signal` stop the process by its own action and returns once the
// process is continued, with SIGCONT's handler run by then; at once where the
// stop is discarded or the signal ignored (an orphaned process group).
//
// Also at once where the shell has already sent the job on (fg before this
// process got here, which runs side by side make likely): a stop raised now
// would throw that SIGCONT away and leave the process stopped in the
// foreground for good. Its handler runs then as well, so that the box is
// drawn again once, not twice.
void stop_until_continued(int stop_signal) {
    sigset_t freed;
    sigemptyset(&freed);
    sigaddset(&freed, SIGCONT);
    if (!continued_meanwhile()) {
        sigaddset(&freed, stop_signal);
        raise(stop_signal);
    }
    sigprocmask(SIG_UNBLOCK, &freed, nullptr);
    sigprocmask(SIG_BLOCK, &freed, nullptr);
}

// Ctrl+Z: the terminal goes back to the shell as it was found, then the
// process stops as it would have without the box.
void stop_for_ctrl_z(int terminal) {
    put_back_modes(terminal);
    struct sigaction ours;
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    stop_until_continued(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
}

bool in_foreground(int terminal) {
    return tcgetpgrp(terminal) == getpgrp();
}

// Returns on Enter, or when the terminal can no longer be read. `waiting_mask`
// is the signal mask while it waits: the held signals are let in only then.
void wait_for_enter(int terminal, const std::u16string& caption, const std::u16string& text, UINT type,
                    UINT code_page, const sigset_t& waiting_mask) {
    bool draw_now = true;
    for (;;) {
        if (g_stop_asked) {
            g_stop_asked = 0;
            stop_for_ctrl_z(terminal);
            draw_now = true;
        }
        if (g_continued || g_resized) {
            g_continued = 0;
            g_resized = 0;
            draw_now = true;
        }
        if (draw_now) {
            draw_now = false;
            if (!in_foreground(terminal)) {
                // Continued in the background (bg): the terminal is another
                // job's. Stop as a read from there would, until fg.
                stop_until_continued(SIGTTIN);
                continue;
            }
            put_waiting_modes(terminal);
            draw(terminal, caption, text, type, code_page);
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(terminal, &readable);
        if (pselect(terminal + 1, &readable, nullptr, nullptr, nullptr, &waiting_mask) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        char key = 0;
        const ssize_t got = read(terminal, &key, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0 || key == '\r' || key == '\n') {
            return;
        }
    }
}

}  // namespace

void show_and_wait(int terminal, const std::u16string& caption, const std::u16string& text, UINT type,
                   UINT code_page) {
    // The lock before the modes are read, given back after they are put back:
    // a box that read another box's modes would put those back. It is waited
    // for with every signal as the caller had it, so that Ctrl+Z stops a run
    // in the queue as it stops the box.
    const int lock = terminal_lock::acquire(terminal);
    const sigset_t held = held_signals();
    sigset_t earlier_mask;
    sigprocmask(SIG_BLOCK, &held, &earlier_mask);
    sigset_t waiting_mask = earlier_mask;
    for (const held_signal& entry : HELD_SIGNALS) {
        sigdelset(&waiting_mask, entry.signal_number);
    }
    g_terminal = terminal;
    g_continued = 0;
    g_resized = 0;
    g_stop_asked = 0;
    set_handlers();

    wait_for_enter(terminal, caption, text, type, code_page, waiting_mask);

    put_back_modes(terminal);
    terminal_lock::release(lock);
    put_back_handlers();
    g_terminal = -1;
    sigprocmask(SIG_SETMASK, &earlier_mask, nullptr);
}

}  // namespace message_box_terminal
