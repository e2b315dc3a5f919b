// The notice drawn as a framed box on a terminal.
#ifndef CPCONV_PLATFORM_POSIX_MESSAGE_BOX_TERMINAL_H
#define CPCONV_PLATFORM_POSIX_MESSAGE_BOX_TERMINAL_H

#include <string>

#include "platform/win32.h"

namespace message_box_terminal {

// Draws the caption in the box's top edge, the text's lines inside it and an
// OK button under them, in the terminal's character set, then waits until
// Enter is pressed (or the terminal goes away). Echo and line editing are
// off while it waits and are restored afterwards, also when a signal ends the
// process meanwhile. MB_ICONERROR puts an error mark before the text.
void show_and_wait(int terminal, const std::u16string& caption, const std::u16string& text, UINT type);

}  // namespace message_box_terminal

#endif
