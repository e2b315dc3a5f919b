#include "cli/completion_notice.h"

#include <cstdint>
#include <cstring>

namespace {

// "Время работы: " in Windows-1251.
const char COMPLETION_PREFIX[] = "\xC2\xF0\xE5\xEC\xFF \xF0\xE0\xE1\xEE\xF2\xFB: ";
const char COMPLETION_SUFFIX[] = " ms.";

}  // namespace

void build_completion_text(DWORD elapsed_ms, char text[COMPLETION_TEXT_BYTES]) {
    std::memset(text, 0, COMPLETION_TEXT_BYTES);
    std::memcpy(text, COMPLETION_PREFIX, sizeof COMPLETION_PREFIX - 1);
    std::size_t at = sizeof COMPLETION_PREFIX - 1;
    // The elapsed time reads as a signed 32-bit value; its magnitude is taken
    // in 64 bits so that -2^31 needs no special case.
    std::uint64_t magnitude = elapsed_ms;
    if (elapsed_ms >= 0x80000000u) {
        text[at++] = '-';
        magnitude = 0x100000000ull - elapsed_ms;
    }
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        text[at++] = digits[--count];
    }
    std::memcpy(text + at, COMPLETION_SUFFIX, sizeof COMPLETION_SUFFIX - 1);
}

void show_completion_notice(DWORD start_tick) {
    char text[COMPLETION_TEXT_BYTES];
    const DWORD elapsed_ms = GetTickCount() - start_tick;
    build_completion_text(elapsed_ms, text);
    MessageBoxA(nullptr, text, "All compleat", MB_SYSTEMMODAL);
}
