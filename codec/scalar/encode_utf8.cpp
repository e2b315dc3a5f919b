// UTF-16 to UTF-8.
#include <cstdint>
#include <cstring>

#include "codec/level_operations.h"
#include "codec/codec.h"
#include "codec/x86/simd.h"
#include "codec/scalar/utf8_runs.h"

#if defined(CPCONV_SIMD)
#include "codec/generic/count_utf8_blocks.h"
#endif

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
conversion_result encode(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity) {
    std::uint64_t written = 0;
    std::size_t i = 0;
    // Runs of units below U+0800 go eight at a time; the loop below takes the
    // eight units where such a run stops, one character per turn, before the
    // runs are tried again.
    std::size_t one_by_one_until = 0;
    while (i < n) {
        if (i >= one_by_one_until) {
            const run_progress run = encode_short_run(in + i, n - i, WRITE ? out + written : nullptr,
                                                      WRITE ? capacity - written : 0);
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

#if defined(CPCONV_SIMD)

// The sizing pass: blocks without a surrogate by the vector sum of
// count_encoded_kernel.h, a block with one by the loop above (row
// encode_sizing/utf8/russian/1Mi of bench/results/kernels.txt: 0.26 G units/s
// at scalar, 4.61 at sse2).
std::uint64_t count_bytes(const kernel_table& level, const char16_t* in, std::size_t n) {
    constexpr std::size_t BLOCK = vec128::BYTES;
    std::uint64_t total = 0;
    std::size_t i = 0;
    while (n - i >= BLOCK) {
        // As far as the wide steps go, then sixteen units at a time up to the
        // block with the surrogate that stopped them.
        if (level.count_encoded_blocks != nullptr) {
            const run_progress wide = level.count_encoded_blocks(in + i, n - i);
            i += wide.read;
            total += wide.written;
        }
        const run_progress narrow = count_encoded_of<vec128>(in + i, n - i);
        i += narrow.read;
        total += narrow.written;
        if (n - i < BLOCK) {
            break;
        }
        // The block with a surrogate, one unit longer where it ends inside a
        // pair, so that the pair is counted whole.
        std::size_t span = BLOCK;
        if (n - i > BLOCK && is_high_surrogate(in[i + BLOCK - 1]) && is_low_surrogate(in[i + BLOCK])) {
            ++span;
        }
        total += encode<false>(in + i, span, nullptr, 0).count;
        i += span;
    }
    return total + encode<false>(in + i, n - i, nullptr, 0).count;
}

#endif

}  // namespace

// The piecewise sizing of a terminated text (terminated_text.h) searched each
// piece for its zero and then counted it, two passes over each piece, if the
// second in the cache.
bool size_terminated_utf8(const char16_t* text, conversion_result* result) {
#if defined(CPCONV_SIMD)
    const kernel_table& level = kernels();
    if (level.count_encoded_to_zero == nullptr ||
        reinterpret_cast<std::uintptr_t>(text) % alignof(char16_t) != 0) {
        return false;
    }
    std::size_t length = 0;
    const std::uint64_t bytes = level.count_encoded_to_zero(text, &length);
    *result = {conversion_status::ok, bytes + 1};
    return true;
#else
    (void)text;
    (void)result;
    return false;
#endif
}

conversion_result encode_utf8(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity) {
    if (out == nullptr) {
#if defined(CPCONV_SIMD)
        const kernel_table& level = kernels();
        if (level.sse2) {
            return {conversion_status::ok, count_bytes(level, in, n)};
        }
#endif
        return encode<false>(in, n, out, capacity);
    }
    return encode<true>(in, n, out, capacity);
}

}  // namespace code_pages
