#include "platform/posix/notice/message_box_terminal.h"

#include <cerrno>
#include <csignal>
#include <vector>

#include <termios.h>
#include <unistd.h>

#include "platform/posix/notice/message_box_text.h"

namespace message_box_terminal {
namespace {

struct frame_chars {
    char16_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// 1251 has no box-drawing characters; the other three sets do.
frame_chars frame_for(UINT code_page) {
    if (code_page == 1251) {
        return {u'+', u'+', u'+', u'+', u'-', u'|'};
    }
    return {u'\u250C', u'\u2510', u'\u2514', u'\u2518', u'\u2500', u'\u2502'};
}

std::vector<std::u16string> lines_of(const std::u16string& text) {
    std::vector<std::u16string> lines(1);
    for (char16_t unit : text) {
        if (unit == u'\n') {
            lines.emplace_back();
        } else {
            // A control character would move the cursor out of the frame.
            lines.back() += unit < 0x20 || unit == 0x7F ? u' ' : unit;
        }
    }
    while (lines.size() > 1 && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

std::u16string centred(const std::u16string& text, std::size_t width) {
    const std::size_t left = (width - text.size()) / 2;
    return std::u16string(left, u' ') + text + std::u16string(width - text.size() - left, u' ');
}

std::u16string draw(const std::u16string& caption, const std::u16string& text, UINT type,
                    const frame_chars& f) {
    std::vector<std::u16string> lines = lines_of(text);
    if (type & MB_ICONERROR) {
        lines.front() = u"(!) " + lines.front();
    }
    const std::u16string button = u"[ OK ]";
    std::size_t width = caption.size() + 4;
    for (const std::u16string& line : lines) {
        width = line.size() > width ? line.size() : width;
    }
    width = button.size() > width ? button.size() : width;
    width += 4;  // two blanks on either side
    std::u16string screen = u"\n";
    const std::u16string title = std::u16string(1, f.horizontal) + u' ' + caption + u' ';
    screen += f.top_left + title + std::u16string(width - title.size(), f.horizontal) + f.top_right + u'\n';
    const std::u16string empty = f.vertical + std::u16string(width, u' ') + f.vertical + u'\n';
    screen += empty;
    for (const std::u16string& line : lines) {
        screen +=
            f.vertical + (u"  " + line + std::u16string(width - 2 - line.size(), u' ')) + f.vertical + u'\n';
    }
    screen += empty;
    screen += f.vertical + centred(button, width) + f.vertical + u'\n';
    screen += f.bottom_left + std::u16string(width, f.horizontal) + f.bottom_right + u'\n';
    return screen;
}

// What a signal handler needs to put the terminal back before the process
// ends; set only while the box waits.
int g_terminal = -1;
termios g_saved_modes;
const int RESTORING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_saved_actions[sizeof RESTORING_SIGNALS / sizeof RESTORING_SIGNALS[0]];

void restore_and_reraise(int signal_number) {
    tcsetattr(g_terminal, TCSANOW, &g_saved_modes);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void set_restoring_handlers() {
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof RESTORING_SIGNALS / sizeof RESTORING_SIGNALS[0]; ++i) {
        sigaction(RESTORING_SIGNALS[i], &action, &g_saved_actions[i]);
    }
}

void put_back_handlers() {
    for (std::size_t i = 0; i < sizeof RESTORING_SIGNALS / sizeof RESTORING_SIGNALS[0]; ++i) {
        sigaction(RESTORING_SIGNALS[i], &g_saved_actions[i], nullptr);
    }
}

void wait_for_enter(int terminal) {
    for (;;) {
        char key = 0;
        const ssize_t got = read(terminal, &key, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || key == '\r' || key == '\n') {
            return;
        }
    }
}

}  // namespace

void show_and_wait(int terminal, const std::u16string& caption, const std::u16string& text, UINT type) {
    const UINT code_page = message_box_text::terminal_code_page();
    const std::u16string screen = draw(caption, text, type, frame_for(code_page));
    const bool modes_saved = tcgetattr(terminal, &g_saved_modes) == 0;
    if (modes_saved) {
        g_terminal = terminal;
        set_restoring_handlers();
        termios waiting = g_saved_modes;
        waiting.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        waiting.c_cc[VMIN] = 1;
        waiting.c_cc[VTIME] = 0;
        // TCSAFLUSH drops keys typed before the box appeared: only an Enter
        // pressed while it is on screen dismisses it.
        tcsetattr(terminal, TCSAFLUSH, &waiting);
    }
    message_box_text::write_text(terminal, message_box_text::to_code_page(screen, code_page));
    wait_for_enter(terminal);
    if (modes_saved) {
        tcsetattr(terminal, TCSANOW, &g_saved_modes);
        put_back_handlers();
        g_terminal = -1;
    }
}

}  // namespace message_box_terminal
