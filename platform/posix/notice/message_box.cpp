#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/notice/message_box_terminal.h"
#include "platform/posix/notice/message_box_text.h"

namespace {

// Nobody can press OK: the notice becomes one line of the log.
void log_notice(const std::u16string& caption, const std::u16string& text) {
    std::u16string line = caption + u": " + text;
    while (!line.empty() && line.back() == u'\n') {
        line.pop_back();
    }
    line += u'\n';
    message_box_text::write_text(STDERR_FILENO, message_box_text::to_code_page(line, CP_UTF8));
}

}  // namespace

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    (void)hWnd;
    const std::u16string text = message_box_text::from_ansi(lpText != nullptr ? lpText : "");
    const std::u16string caption = message_box_text::from_ansi(lpCaption != nullptr ? lpCaption : "Error");
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        log_notice(caption, text);
        return IDOK;
    }
    message_box_terminal::show_and_wait(terminal, caption, text, uType);
    close(terminal);
    return IDOK;
}
