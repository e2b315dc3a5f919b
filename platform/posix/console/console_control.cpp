// Console control routines, called from the handlers of the signals that ask
// a process to stop.
#include <cerrno>
#include <csignal>

#include "platform/win32.h"

namespace {

struct event_signal {
    int signal_number;
    DWORD event;
};

const event_signal EVENT_SIGNALS[] = {
    {SIGINT, CTRL_C_EVENT},
    {SIGQUIT, CTRL_BREAK_EVENT},
    {SIGHUP, CTRL_CLOSE_EVENT},
    {SIGTERM, CTRL_SHUTDOWN_EVENT},
};
constexpr std::size_t EVENT_SIGNAL_COUNT = sizeof EVENT_SIGNALS / sizeof EVENT_SIGNALS[0];
constexpr std::size_t MOST_ROUTINES = 8;

// Changed only with the signals blocked, so a handler never sees a list
// half changed.
PHANDLER_ROUTINE g_routines[MOST_ROUTINES];
std::size_t g_routine_count = 0;
// The actions the signals had before the first routine was added.
struct sigaction g_earlier_actions[EVENT_SIGNAL_COUNT];

void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    for (std::size_t i = 0; i < EVENT_SIGNAL_COUNT; ++i) {
        if (EVENT_SIGNALS[i].signal_number != signal_number) {
            continue;
        }
        for (std::size_t r = g_routine_count; r > 0; --r) {
            if (g_routines[r - 1](EVENT_SIGNALS[i].event)) {
                errno = saved_errno;
                return;
            }
        }
        // Nobody handled it: the signal does what it did before, which for
        // these signals is usually to end the process.
        sigaction(signal_number, &g_earlier_actions[i], nullptr);
        raise(signal_number);
    }
    errno = saved_errno;
}

void block_stop_signals(sigset_t* earlier_mask) {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    for (const event_signal& entry : EVENT_SIGNALS) {
        sigaddset(&stop_signals, entry.signal_number);
    }
    sigprocmask(SIG_BLOCK, &stop_signals, earlier_mask);
}

bool add_routine(PHANDLER_ROUTINE routine) {
    if (g_routine_count == MOST_ROUTINES) {
        return false;
    }
    if (g_routine_count == 0) {
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        // A routine that handles the event lets the process go on, so the
        // call it interrupted goes on too.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < EVENT_SIGNAL_COUNT; ++i) {
            // A signal the process ignores (nohup, a background job of a
            // shell without job control) stays ignored: it asks nothing.
            sigaction(EVENT_SIGNALS[i].signal_number, nullptr, &g_earlier_actions[i]);
            if (g_earlier_actions[i].sa_handler != SIG_IGN) {
                sigaction(EVENT_SIGNALS[i].signal_number, &action, nullptr);
            }
        }
    }
    g_routines[g_routine_count++] = routine;
    return true;
}

bool remove_routine(PHANDLER_ROUTINE routine) {
    for (std::size_t r = g_routine_count; r > 0; --r) {
        if (g_routines[r - 1] != routine) {
            continue;
        }
        for (std::size_t k = r; k < g_routine_count; ++k) {
            g_routines[k - 1] = g_routines[k];
        }
        if (--g_routine_count == 0) {
            for (std::size_t i = 0; i < EVENT_SIGNAL_COUNT; ++i) {
                sigaction(EVENT_SIGNALS[i].signal_number, &g_earlier_actions[i], nullptr);
            }
        }
        return true;
    }
    return false;
}

}  // namespace

BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
    if (HandlerRoutine == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    sigset_t earlier_mask;
    block_stop_signals(&earlier_mask);
    const bool done = Add ? add_routine(HandlerRoutine) : remove_routine(HandlerRoutine);
    sigprocmask(SIG_SETMASK, &earlier_mask, nullptr);
    if (!done) {
        SetLastError(Add ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
