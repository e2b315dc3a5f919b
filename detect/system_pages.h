// What the names DOS and CP_1251 mean on this system.
#ifndef CPCONV_DETECT_SYSTEM_PAGES_H
#define CPCONV_DETECT_SYSTEM_PAGES_H

#include <string>

#include "detect/decision.h"

// cpconv converts DOS in the system's OEM page and CP_1251 in its ANSI page
// (866 and 1251 on a Russian Windows system, and always on POSIX). Text of
// 866 or 1251 where that page is another is refused: the name would convert
// it as the other page. Returns why ("code page 866 text; DOS is code page
// 437 on this system"), or "" when the name of `set` is right here.
std::string refusal_on_this_system(detected_set set);

#endif
