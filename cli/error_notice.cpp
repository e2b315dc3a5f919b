/*
 * Shows a failure in an ownerless ANSI message box, which reads `text` in the system's code page.
 */
#include "cli/error_notice.h"

#include "platform/win32.h"

void show_error_notice(const char* text) {
    MessageBoxA(nullptr, text, "ERROR", MB_OK | MB_ICONERROR);
}
