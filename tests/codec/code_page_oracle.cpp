/*
 * Reads the expected conversions from a text file, one record per line: a kind word, then up to
 * four fields, mostly hexadecimal, that go into the page tables, the canonical pairs or the UTF-8
 * vectors. The first call of oracle() does the loading and later calls return the same constant
 * object. A file that is missing or lacks a whole group ends the process.
 */
#include "tests/codec/code_page_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

unsigned long hex(const std::string& text) {
    return std::stoul(text, nullptr, 16);
}

std::string bytes_of(const std::string& hex_text) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex_text.size(); i += 2) {
        bytes.push_back(static_cast<char>(hex(hex_text.substr(i, 2))));
    }
    return bytes;
}

std::u16string units_of(const std::string& hex_text) {
    std::u16string units;
    // A lone "-" gives the empty text, since >> cannot read an empty field; "0416D83D" gives the
    // units 0x0416 and 0xD83D.
    for (std::size_t i = 0; hex_text != "-" && i + 3 < hex_text.size(); i += 4) {
        units.push_back(static_cast<char16_t>(hex(hex_text.substr(i, 4))));
    }
    return units;
}

code_page_oracle load() {
    code_page_oracle result;
    std::ifstream file(CODE_PAGE_ORACLE);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", CODE_PAGE_ORACLE);
        std::abort();
    }
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string kind, a, b, c, d;
        fields >> kind >> a >> b >> c >> d;
        if (kind == "decode") {
            result.pages[hex(a)].decode[hex(b)] = static_cast<WCHAR>(hex(c));
        } else if (kind == "encode") {
            auto& encode = result.pages[hex(a)].encode;
            // Only the page's first encode line grows the table; a unit without a line stays at
            // byte 0, unmapped.
            encode.resize(0x10000);
            encode[hex(b)] = {static_cast<unsigned char>(hex(c)), d == "1"};
        } else if (kind == "compose") {
            result.compositions.push_back(
                {static_cast<WCHAR>(hex(a)), static_cast<WCHAR>(hex(b)), static_cast<WCHAR>(hex(c))});
        } else if (kind == "utf8") {
            result.utf8.push_back({bytes_of(a), b == "1", units_of(c)});
        }
    }
    if (result.pages.size() != 4 || result.compositions.empty() || result.utf8.empty()) {
        std::fprintf(stderr, "%s is incomplete\n", CODE_PAGE_ORACLE);
        std::abort();
    }
    return result;
}

}  // namespace

const code_page_oracle& oracle() {
    static const code_page_oracle loaded = load();
    return loaded;
}
