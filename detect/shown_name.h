// File names as the answers and the messages show them: one line each,
// whatever bytes the name holds.
#ifndef CPCONV_DETECT_SHOWN_NAME_H
#define CPCONV_DETECT_SHOWN_NAME_H

#include <string>

// `name` as it is when it holds only characters that mean nothing to a shell;
// otherwise quoted as the GNU tools quote names in their shell-escape style:
// in '...' (or "..." when the name holds a ' and nothing a double-quoted word
// would change), with each line feed, other control character, and byte that
// is not a printable character of the locale's LC_CTYPE written as $'\n' or
// $'\033' between the quoted parts. The result never holds a control
// character or a byte outside the locale's text, and a POSIX shell with
// $'...' (bash, ksh, zsh) reads it back as the name. Call setlocale first.
std::string shown_name(const char* name);

#endif
