// UTF-8 to UTF-16, well-formed as the Unicode standard defines it (its table
// of well-formed byte sequences): no overlong forms, no encoded surrogates,
// nothing above U+10FFFF, no C0, C1 or F5..FF, no lone or missing
// continuation bytes.
#include "codec/scalar/decode_utf8.h"

#include <cstdint>
#include <cstring>

#include "codec/pages/utf8_lead_bytes.h"

namespace code_pages {

namespace {

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
constexpr char16_t REPLACEMENT = 0xFFFD;

template <bool WRITE>
conversion_result decode(const level_operations& operations, const unsigned char* in, std::size_t n,
                         char16_t* out, std::size_t capacity, bool strict) {
    std::uint64_t written = 0;
    std::size_t i = 0;
    // Runs of one- and two-byte sequences go sixteen bytes at a time; the
    // loop below takes the sixteen bytes where such a run stops, one sequence
    // per turn, before the runs are tried again.
    std::size_t one_by_one_until = 0;
    while (i < n) {
        if (i >= one_by_one_until) {
            const run_progress run = operations.decode_utf8_runs(
                in + i, n - i, WRITE ? out + written : nullptr, WRITE ? capacity - written : 0);
            i += run.read;
            written += run.written;
            if (i == n) {
                break;
            }
            one_by_one_until = i + 16;
        }
        // Eight ASCII bytes at a time, tried only where ASCII begins so that
        // Cyrillic text does not pay for it; memcpy keeps the unaligned load defined.
        if (in[i] < 0x80 && n - i >= 8 && (!WRITE || capacity - written >= 8)) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            if ((word & HIGH_BITS) == 0) {
                if (WRITE) {
                    for (unsigned k = 0; k < 8; ++k) out[written + k] = in[i + k];
                }
                written += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char b0 = in[i];
        std::uint32_t code_point = b0;
        std::size_t length = 1;
        bool well_formed = true;
        if (b0 >= 0xC2 && b0 <= 0xDF && n - i >= 2 && (in[i + 1] & 0xC0) == 0x80) {
            // Two bytes, the form of all Cyrillic letters: well-formed as it
            // stands, without the general path's table of lead bytes.
            code_point = ((b0 & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
            length = 2;
        } else if (b0 >= 0x80) {
            const lead_byte lead = classify(b0);
            // A maximal subpart: the longest prefix of a well-formed sequence,
            // at least one byte. An ill-formed one becomes one U+FFFD.
            well_formed = lead.length != 0;
            code_point = b0 & (0x7F >> lead.length);
            unsigned char low = lead.second_low;
            unsigned char high = lead.second_high;
            while (well_formed && length < lead.length) {
                if (i + length == n || in[i + length] < low || in[i + length] > high) {
                    well_formed = false;
                    break;
                }
                code_point = (code_point << 6) | (in[i + length] & 0x3F);
                low = 0x80;
                high = 0xBF;
                ++length;
            }
            if (!well_formed) {
                if (strict) {
                    return {conversion_status::invalid_input, written};
                }
                code_point = REPLACEMENT;
            }
        }
        const unsigned units = code_point >= 0x10000 ? 2 : 1;
        if (WRITE) {
            if (capacity - written < units) {
                return {conversion_status::insufficient_buffer, written};
            }
            if (units == 2) {
                out[written] = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
                out[written + 1] = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
            } else {
                out[written] = static_cast<char16_t>(code_point);
            }
        }
        written += units;
        i += length;
    }
    return {conversion_status::ok, written};
}

}  // namespace

conversion_result decode_utf8(const level_operations& operations, const unsigned char* in, std::size_t n,
                              char16_t* out, std::size_t capacity, bool strict) {
    return out == nullptr ? decode<false>(operations, in, n, out, capacity, strict)
                          : decode<true>(operations, in, n, out, capacity, strict);
}

}  // namespace code_pages
