// Text conversions behind MessageBoxA: the notice's bytes are ANSI (1251)
// text, shown in whatever character set the terminal or log expects.
#ifndef CPCONV_PLATFORM_POSIX_MESSAGE_BOX_TEXT_H
#define CPCONV_PLATFORM_POSIX_MESSAGE_BOX_TEXT_H

#include <string>

#include "platform/win32.h"

namespace message_box_text {

// The ANSI text as UTF-16; every byte of 1251 has a character.
std::u16string from_ansi(const char* text);

// UTF-16 text in the given code page (best fit and "?" where it lacks one).
std::string to_code_page(const std::u16string& text, UINT code_page);

// The code page of the terminal: the locale's codeset when it is KOI8-R,
// 866 or 1251, else UTF-8.
UINT terminal_code_page();

// Writes all of `bytes` to `fd`; a notice that cannot be written is dropped,
// as a message box that cannot be drawn would be.
void write_text(int fd, const std::string& bytes);

}  // namespace message_box_text

#endif
