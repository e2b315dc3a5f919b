// SetConsoleCtrlHandler on POSIX: the stop signals reach the routines, the
// last added first; a routine that handles the event keeps the process alive,
// and with none left the signal ends it as before.
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/win32.h"

namespace {

// What the routines saw, in the order they ran; written in signal handlers.
volatile sig_atomic_t g_calls[8];
volatile sig_atomic_t g_call_count = 0;

void note(int routine, DWORD event) {
    if (g_call_count < 8) {
        g_calls[g_call_count] = routine * 100 + static_cast<int>(event);
        g_call_count = g_call_count + 1;
    }
}

BOOL WINAPI first_declines(DWORD event) {
    note(1, event);
    return FALSE;
}

BOOL WINAPI second_handles(DWORD event) {
    note(2, event);
    return TRUE;
}

BOOL WINAPI third_declines(DWORD event) {
    note(3, event);
    return FALSE;
}

void reset() {
    g_call_count = 0;
}

struct signal_event {
    int signal_number;
    DWORD event;
};

const signal_event SIGNAL_EVENTS[] = {
    {SIGINT, CTRL_C_EVENT},
    {SIGQUIT, CTRL_BREAK_EVENT},
    {SIGHUP, CTRL_CLOSE_EVENT},
    {SIGTERM, CTRL_SHUTDOWN_EVENT},
};

TEST(ConsoleControl, EachStopSignalReachesTheRoutinesLastAddedFirstUntilOneHandlesIt) {
    for (const signal_event& entry : SIGNAL_EVENTS) {
        SCOPED_TRACE(entry.signal_number);
        reset();
        ASSERT_TRUE(SetConsoleCtrlHandler(first_declines, TRUE));
        ASSERT_TRUE(SetConsoleCtrlHandler(second_handles, TRUE));
        ASSERT_TRUE(SetConsoleCtrlHandler(third_declines, TRUE));
        raise(entry.signal_number);
        // Handled by the second: the process lives, the first is not asked.
        ASSERT_EQ(g_call_count, 2);
        EXPECT_EQ(g_calls[0], 300 + static_cast<int>(entry.event));
        EXPECT_EQ(g_calls[1], 200 + static_cast<int>(entry.event));
        EXPECT_TRUE(SetConsoleCtrlHandler(first_declines, FALSE));
        EXPECT_TRUE(SetConsoleCtrlHandler(second_handles, FALSE));
        EXPECT_TRUE(SetConsoleCtrlHandler(third_declines, FALSE));
    }
}

TEST(ConsoleControlDeathTest, DeclinedByEveryRoutineTheSignalEndsTheProcess) {
    for (const signal_event& entry : SIGNAL_EVENTS) {
        SCOPED_TRACE(entry.signal_number);
        EXPECT_EXIT(
            {
                SetConsoleCtrlHandler(first_declines, TRUE);
                SetConsoleCtrlHandler(third_declines, TRUE);
                raise(entry.signal_number);
                // Both ran before the process ended: the exit below never
                // happens, and a routine left out would show as a status.
                std::_Exit(g_call_count);
            },
            ::testing::KilledBySignal(entry.signal_number), "");
    }
}

TEST(ConsoleControlDeathTest, ARemovedRoutineIsNotCalledAndTheEarlierActionReturns) {
    EXPECT_EXIT(
        {
            SetConsoleCtrlHandler(second_handles, TRUE);
            SetConsoleCtrlHandler(second_handles, FALSE);
            raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(ConsoleControlDeathTest, AnIgnoredSignalStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            SetConsoleCtrlHandler(first_declines, TRUE);
            raise(SIGHUP);
            std::_Exit(10 + g_call_count);
        },
        ::testing::ExitedWithCode(10), "");
}

TEST(ConsoleControl, RefusesANullRoutineOneNotAddedAndANinth) {
    SetLastError(0);
    EXPECT_FALSE(SetConsoleCtrlHandler(nullptr, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(SetConsoleCtrlHandler(first_declines, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(SetConsoleCtrlHandler(first_declines, TRUE));
    }
    EXPECT_FALSE(SetConsoleCtrlHandler(first_declines, TRUE));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(SetConsoleCtrlHandler(first_declines, FALSE));
    }
    EXPECT_FALSE(SetConsoleCtrlHandler(first_declines, FALSE));
}

}  // namespace
