// Text conversions behind MessageBoxA: the notice's bytes are ANSI (1251)
// text, shown in whatever character set the terminal or log expects.
#ifndef CPCONV_PLATFORM_POSIX_MESSAGE_BOX_TEXT_H
#define CPCONV_PLATFORM_POSIX_MESSAGE_BOX_TEXT_H

#include <string>

#include "platform/win32.h"

namespace message_box_text {

// The ANSI text as UTF-16; every byte of 1251 has a character.
std::u16string from_ansi(const char* text);

// ISO-8859-5, as Windows numbers it. The conversion calls do not take it:
// only the notice is written in it, through its own table.
constexpr UINT ISO_8859_5 = 28595;

// UTF-16 text in the given code page (best fit and "?" where it lacks one):
// 1251, 866, 20866, ISO_8859_5 or CP_UTF8.
std::string to_code_page(const std::u16string& text, UINT code_page);

// Whether every character of `text` has a byte of its own in the code page,
// so that best fit changes nothing.
bool writes_exactly(const std::u16string& text, UINT code_page);

// The code page of the user's locale (LC_ALL, LC_CTYPE, LANG), which is what
// the terminal and the log expect: its codeset when that is UTF-8, KOI8-R,
// CP1251, IBM866/CP866 or ISO-8859-5; UTF-8 for any other and for the C or
// POSIX locale.
UINT locale_code_page();

// Writes all of `bytes` to `fd`; a notice that cannot be written is dropped,
// as a message box that cannot be drawn would be.
void write_text(int fd, const std::string& bytes);

}  // namespace message_box_text

#endif
