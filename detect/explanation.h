// Why cpconv-detect names no set for a text, in words for its user.
#ifndef CPCONV_DETECT_EXPLANATION_H
#define CPCONV_DETECT_EXPLANATION_H

#include <string>

#include "detect/decision.h"

// The reason an unknown text is unknown, with the readings that came
// closest and why they were refused: one line without its line feed, and
// without the program's or the file's name. Empty for a named set.
std::string explain_unknown(const detection& result);

#endif
