// The table of the four character-set names that the command line accepts.
#ifndef CPCONV_CHARSET_CODE_PAGE_NAMES_H
#define CPCONV_CHARSET_CODE_PAGE_NAMES_H

#include <cstdint>

// A code page identifier as the conversion services take it. 0 (CP_ACP) is
// a valid identifier, so callers test for CODE_PAGE_UNKNOWN, never for zero.
typedef std::int32_t code_page_id;

const code_page_id CODE_PAGE_UNKNOWN = -1;

// "DOS" -> 1 (CP_OEMCP), "KOI8" -> 20866, "UTF8" -> 65001 (CP_UTF8),
// "CP_1251" -> 0 (CP_ACP), matched whole and with only the ASCII capitals
// A..Z folded; anything else, a null name included, is CODE_PAGE_UNKNOWN.
// Keeps no state and allocates nothing.
code_page_id code_page_by_name(const char* name);

#endif
