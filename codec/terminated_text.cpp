#include "codec/terminated_text.h"

#include <string.h>

#include "codec/levels.h"

namespace code_pages {

std::size_t units_before_zero(const char* text, std::size_t limit) {
    return strnlen(text, limit);
}

// Through the level in use (generic/find_zero.h, generic/find_zero_avx2.h).
std::size_t units_before_zero(const char16_t* text, std::size_t limit) {
    return active_operations().units_before_zero(text, limit);
}

}  // namespace code_pages
