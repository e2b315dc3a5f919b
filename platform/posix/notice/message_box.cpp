#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/notice/message_box_terminal.h"
#include "platform/posix/notice/message_box_text.h"

namespace {

// Whether a person is there to dismiss a box: the three standard streams are
// terminals and the process is in the terminal's foreground process group.
// A pipeline, a redirection, a background job, nohup, xargs, < /dev/null or
// cron each fails one of these; then the terminal may belong to another
// program (a pager), and touching its modes could stop this process.
bool run_is_interactive(int terminal) {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 &&
           tcgetpgrp(terminal) == getpgrp();
}

// Nobody can press OK: the notice becomes one line of the log.
void log_notice(const std::u16string& caption, const std::u16string& text, UINT code_page) {
    std::u16string line = caption + u": " + text;
    while (!line.empty() && line.back() == u'\n') {
        line.pop_back();
    }
    line += u'\n';
    message_box_text::write_text(STDERR_FILENO, message_box_text::to_code_page(line, code_page));
}

}  // namespace

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    (void)hWnd;
    const std::u16string text = message_box_text::from_ansi(lpText != nullptr ? lpText : "");
    const std::u16string caption = message_box_text::from_ansi(lpCaption != nullptr ? lpCaption : "Error");
    const UINT code_page = message_box_text::locale_code_page();
    const int terminal = isatty(STDIN_FILENO) == 1 ? open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (terminal >= 0 && run_is_interactive(terminal)) {
        message_box_terminal::show_and_wait(terminal, caption, text, uType, code_page);
        close(terminal);
        return IDOK;
    }
    if (terminal >= 0) {
        close(terminal);
    }
    log_notice(caption, text, code_page);
    return IDOK;
}
