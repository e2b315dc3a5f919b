// UTF-16 to UTF-8.
#include "codec/scalar/encode_utf8.h"

#include <cstdint>
#include <cstring>

namespace code_pages {

namespace {

// Bits above 0x7F in each of four 16-bit units, whatever the byte order.
constexpr std::uint64_t NON_ASCII_UNITS = 0xFF80FF80FF80FF80u;
constexpr std::uint32_t REPLACEMENT = 0xFFFD;

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

template <bool WRITE>
conversion_result encode(const level_operations& operations, const char16_t* in, std::size_t n,
                         unsigned char* out, std::size_t capacity) {
    std::uint64_t written = 0;
    std::size_t i = 0;
    // Runs of units below U+0800 go eight at a time; the loop below takes the
    // eight units where such a run stops, one character per turn, before the
    // runs are tried again.
    std::size_t one_by_one_until = 0;
    while (i < n) {
        if (i >= one_by_one_until) {
            const run_progress run = operations.encode_utf8_runs(
                in + i, n - i, WRITE ? out + written : nullptr, WRITE ? capacity - written : 0);
            i += run.read;
            written += run.written;
            if (i == n) {
                break;
            }
            one_by_one_until = i + 8;
        }
        // Four ASCII units at a time, tried only where ASCII begins.
        if (in[i] < 0x80 && n - i >= 4 && (!WRITE || capacity - written >= 4)) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            if ((word & NON_ASCII_UNITS) == 0) {
                if (WRITE) {
                    for (unsigned k = 0; k < 4; ++k) out[written + k] = static_cast<unsigned char>(in[i + k]);
                }
                written += 4;
                i += 4;
                continue;
            }
        }
        std::uint32_t code_point = in[i];
        std::size_t used = 1;
        if (is_high_surrogate(in[i]) && i + 1 < n && is_low_surrogate(in[i + 1])) {
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
            used = 2;
        } else if (is_high_surrogate(in[i]) || is_low_surrogate(in[i])) {
            code_point = REPLACEMENT;
        }
        const unsigned length = code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
        if (WRITE) {
            if (capacity - written < length) {
                return {conversion_status::insufficient_buffer, written};
            }
            unsigned char* o = out + written;
            switch (length) {
                case 1:
                    o[0] = static_cast<unsigned char>(code_point);
                    break;
                case 2:
                    o[0] = static_cast<unsigned char>(0xC0 | (code_point >> 6));
                    o[1] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
                    break;
                case 3:
                    o[0] = static_cast<unsigned char>(0xE0 | (code_point >> 12));
                    o[1] = static_cast<unsigned char>(0x80 | ((code_point >> 6) & 0x3F));
                    o[2] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
                    break;
                default:
                    o[0] = static_cast<unsigned char>(0xF0 | (code_point >> 18));
                    o[1] = static_cast<unsigned char>(0x80 | ((code_point >> 12) & 0x3F));
                    o[2] = static_cast<unsigned char>(0x80 | ((code_point >> 6) & 0x3F));
                    o[3] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
                    break;
            }
        }
        written += length;
        i += used;
    }
    return {conversion_status::ok, written};
}

}  // namespace

std::uint64_t count_utf8_scalar(const level_operations& operations, const char16_t* in, std::size_t n) {
    return encode<false>(operations, in, n, nullptr, 0).count;
}

// The piecewise sizing of a terminated text (terminated_text.h) searched each
// piece for its zero and then counted it, two passes over each piece, if the
// second in the cache.
bool size_terminated_utf8(const level_operations& operations, const char16_t* text,
                          conversion_result* result) {
    if (reinterpret_cast<std::uintptr_t>(text) % alignof(char16_t) != 0) {
        return false;
    }
    std::size_t length = 0;
    std::uint64_t bytes = 0;
    if (!operations.count_utf8_to_zero(text, &length, &bytes)) {
        return false;
    }
    *result = {conversion_status::ok, bytes + 1};
    return true;
}

conversion_result encode_utf8(const level_operations& operations, const char16_t* in, std::size_t n,
                              unsigned char* out, std::size_t capacity) {
    if (out == nullptr) {
        return {conversion_status::ok, operations.count_utf8(operations, in, n)};
    }
    return encode<true>(operations, in, n, out, capacity);
}

}  // namespace code_pages
