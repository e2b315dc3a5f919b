// Fuzz target for the name table: any bytes, any length, as the zero-
// terminated name that the command line gives. The result must be the one a
// plain reference match gives: the four names, whole, with only the ASCII
// capitals A..Z folded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "charset/code_page_names.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct known_name {
    const char* lower_case;
    code_page_id identifier;
};

const known_name NAMES[] = {{"dos", 1}, {"koi8", 20866}, {"utf8", 65001}, {"cp_1251", 0}};

char folded(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : byte;
}

code_page_id reference_lookup(const char* name) {
    for (const known_name& known : NAMES) {
        std::size_t i = 0;
        while (name[i] != 0 && known.lower_case[i] != 0 && folded(name[i]) == known.lower_case[i]) {
            ++i;
        }
        if (name[i] == 0 && known.lower_case[i] == 0) {
            return known.identifier;
        }
    }
    return CODE_PAGE_UNKNOWN;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy with the terminator, so that a read past it is caught.
    std::vector<char> name(size + 1, 0);
    std::copy(data, data + size, name.begin());
    FUZZ_CHECK(code_page_by_name(name.data()) == reference_lookup(name.data()),
               "the name table disagrees with the reference match");
    return 0;
}
