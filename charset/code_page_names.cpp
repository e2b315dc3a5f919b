#include "charset/code_page_names.h"

namespace {

struct name_row {
    const char* name;
    code_page_id code_page;
};

// CP_OEMCP and CP_ACP rather than fixed pages: what "DOS" and "CP_1251" read
// and write follows the system's regional settings.
const name_row NAME_TABLE[] = {
    {"DOS", 1},
    {"KOI8", 20866},
    {"UTF8", 65001},
    {"CP_1251", 0},
};

// Independent of the locale: a Cyrillic byte must never fold.
unsigned char fold_ascii_capital(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + 0x20) : byte;
}

bool names_match(const char* given, const char* row) {
    for (;; ++given, ++row) {
        const auto a = static_cast<unsigned char>(*given);
        const auto b = static_cast<unsigned char>(*row);
        if (a != b && fold_ascii_capital(a) != fold_ascii_capital(b)) {
            return false;
        }
        if (a == 0) {
            return true;
        }
    }
}

}  // namespace

code_page_id code_page_by_name(const char* name) {
    if (name == nullptr) {
        return CODE_PAGE_UNKNOWN;
    }
    for (const name_row& row : NAME_TABLE) {
        if (names_match(name, row.name)) {
            return row.code_page;
        }
    }
    return CODE_PAGE_UNKNOWN;
}
