/*
 * Counts milliseconds on the monotonic clock; the 32-bit result wraps to zero about every 49.7
 * days.
 */
#include <ctime>

#include "platform/win32.h"

DWORD WINAPI GetTickCount(void) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms =
        static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}
