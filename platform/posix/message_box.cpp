/*
 * Shows a notice on the controlling terminal, or writes it to standard error when that terminal
 * cannot be opened; both strings are turned into UTF-16 first, and the caller gets IDOK either
 * way.
 */
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/message_box_terminal.h"
#include "platform/posix/message_box_text.h"

namespace {

void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that interrupts the write before any byte has gone out is no failure: the same
        // rest is tried again.
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // Any other error, or a write of nothing, gives up the rest without a report, so the loop
        // cannot spin.
        if (put <= 0) {
            return;
        }
        done += static_cast<std::size_t>(put);
    }
}

// Nobody can press OK: the notice becomes one line of the log.
void log_notice(const std::u16string& caption, const std::u16string& text) {
    std::u16string line = caption + u": " + text;
    while (!line.empty() && line.back() == u'\n') {
        line.pop_back();
    }
    line += u'\n';
    write_all(STDERR_FILENO, message_box_text::to_code_page(line, CP_UTF8));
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
