/*
 * Finds the byte that stands for a unit followed by a mark, by binary search over the page's
 * compositions. These must be sorted ascending by pair, unit in the high 16 bits; *byte is written
 * only on a match.
 */
#include "platform/posix/code_pages/single_byte/compositions.h"

#include <algorithm>
#include <cstdint>

namespace code_pages {

bool find_composition(const single_byte_page& page, char16_t unit, char16_t mark, unsigned char* byte) {
    const std::uint32_t pair = (static_cast<std::uint32_t>(unit) << 16) | mark;
    const composition* end = page.compositions + page.composition_count;
    const composition* found =
        std::lower_bound(page.compositions, end, pair,
                         [](const composition& entry, std::uint32_t key) { return entry.pair < key; });
    if (found == end || found->pair != pair) {
        return false;
    }
    *byte = found->byte;
    return true;
}

}  // namespace code_pages
