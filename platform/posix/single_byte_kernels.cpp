// Conversion loops of the single-byte pages: one table lookup per unit.
#include <algorithm>
#include <cstdint>

#include "platform/posix/code_page_kernels.h"

namespace code_pages {

namespace {

// The byte of the precomposed character for unit followed by mark, if the
// page can write one. Marks outside the page's range are rejected with one
// comparison, so text without marks pays nothing more.
bool find_composition(const single_byte_page& page, WCHAR unit, WCHAR mark, unsigned char* byte) {
    if (static_cast<WCHAR>(mark - page.first_mark) > static_cast<WCHAR>(page.last_mark - page.first_mark)) {
        return false;
    }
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

template <bool WRITE>
conversion_result encode_composing(const single_byte_page& page, const WCHAR* in, std::size_t n,
                                   unsigned char* out, std::size_t capacity) {
    std::uint64_t written = 0;
    std::size_t i = 0;
    while (i < n) {
        unsigned char byte;
        // Only the first mark after a base composes with it: after a pair the
        // scan goes on at the unit after the mark, which is then taken on its own.
        if (i + 1 < n && find_composition(page, in[i], in[i + 1], &byte)) {
            i += 2;
        } else {
            byte = encode_unit(page, in[i]);
            i += 1;
        }
        if (WRITE) {
            if (written == capacity) {
                return {conversion_status::insufficient_buffer, written};
            }
            out[written] = byte;
        }
        ++written;
    }
    return {conversion_status::ok, written};
}

}  // namespace

conversion_result decode_single_byte(const single_byte_page& page, const unsigned char* in, std::size_t n,
                                     WCHAR* out, std::size_t capacity) {
    if (out == nullptr) {
        return {conversion_status::ok, n};
    }
    const std::size_t fits = std::min(n, capacity);
    const WCHAR* table = page.decode;
    for (std::size_t i = 0; i < fits; ++i) {
        out[i] = table[in[i]];
    }
    return {fits == n ? conversion_status::ok : conversion_status::insufficient_buffer, fits};
}

conversion_result encode_single_byte(const single_byte_page& page, const WCHAR* in, std::size_t n,
                                     unsigned char* out, std::size_t capacity, bool composite_check) {
    if (composite_check) {
        return out == nullptr ? encode_composing<false>(page, in, n, out, capacity)
                              : encode_composing<true>(page, in, n, out, capacity);
    }
    if (out == nullptr) {
        return {conversion_status::ok, n};
    }
    const std::size_t fits = std::min(n, capacity);
    for (std::size_t i = 0; i < fits; ++i) {
        out[i] = encode_unit(page, in[i]);
    }
    return {fits == n ? conversion_status::ok : conversion_status::insufficient_buffer, fits};
}

}  // namespace code_pages
