// The notice drawn as a framed box on a terminal.
#ifndef CPCONV_PLATFORM_POSIX_MESSAGE_BOX_TERMINAL_H
#define CPCONV_PLATFORM_POSIX_MESSAGE_BOX_TERMINAL_H

#include <string>

#include "platform/win32.h"

namespace message_box_terminal {

// Draws the caption in the box's top edge, the text's lines inside it and an
// OK button under them, in `code_page` (see message_box_text::to_code_page)
// and no wider than the terminal, then waits until Enter is pressed (or the
// terminal goes away). The caller has made sure that the process is in the
// terminal's foreground process group. MB_ICONERROR puts an error mark before the text.
//
// One box at a time on a terminal: it first waits its turn for the
// terminal's lock (terminal_lock.h), taken before the modes are read and
// given back after they are put back.
//
// Echo and line editing are off while it waits. The terminal's modes are put
// back as they were found afterwards, also when a signal ends the process
// meanwhile, and before the process stops for Ctrl+Z (SIGTSTP); after
// SIGCONT the box is drawn again, once the process is back in the foreground,
// and after SIGWINCH at the terminal's new width: as plain lines where no
// whole frame fits (box_layout::fits).
void show_and_wait(int terminal, const std::u16string& caption, const std::u16string& text, UINT type,
                   UINT code_page);

}  // namespace message_box_terminal

#endif
