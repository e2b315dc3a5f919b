/*
 * Decodes, checks and encodes UTF-8 with a small table and plain arithmetic, to give tests a
 * result to compare with. The validity check and the decoder both walk their input through
 * well_formed_length, one sequence per step, so they agree on what is well formed. The encoder and
 * the UTF-16 check look only at units and use no part of that table. Nothing is kept between
 * calls.
 */
#include "tests/fuzz/reference_utf8.h"

namespace reference_utf8 {

namespace {

struct byte_range {
    unsigned char low;
    unsigned char high;
};

// One row of the standard's table: the allowed range of each byte.
struct sequence_form {
    std::size_t length;
    byte_range bytes[4];
};

const byte_range CONTINUATION = {0x80, 0xBF};

// The first-byte ranges do not overlap, so at most one row fits a lead byte; 0x80..0xC1 and
// 0xF5..0xFF fit none. The narrowed second bytes shut out overlong forms (after E0 and F0),
// surrogates (after ED) and values above U+10FFFF (after F4).
const sequence_form FORMS[] = {
    {1, {{0x00, 0x7F}}},
    {2, {{0xC2, 0xDF}, CONTINUATION}},
    {3, {{0xE0, 0xE0}, {0xA0, 0xBF}, CONTINUATION}},
    {3, {{0xE1, 0xEC}, CONTINUATION, CONTINUATION}},
    {3, {{0xED, 0xED}, {0x80, 0x9F}, CONTINUATION}},
    {3, {{0xEE, 0xEF}, CONTINUATION, CONTINUATION}},
    {4, {{0xF0, 0xF0}, {0x90, 0xBF}, CONTINUATION, CONTINUATION}},
    {4, {{0xF1, 0xF3}, CONTINUATION, CONTINUATION, CONTINUATION}},
    {4, {{0xF4, 0xF4}, {0x80, 0x8F}, CONTINUATION, CONTINUATION}},
};

bool in_range(unsigned char byte, byte_range range) {
    return byte >= range.low && byte <= range.high;
}

// Needs a sequence already found well formed, as length indexes lead_bits. E2 82 AC gives 0x2,
// then 0x82, then 0x20AC.
std::uint32_t code_point_of(const unsigned char* bytes, std::size_t length) {
    if (length == 1) {
        return bytes[0];
    }
    const unsigned char lead_bits[] = {0, 0, 0x1F, 0x0F, 0x07};
    std::uint32_t code_point = bytes[0] & lead_bits[length];
    for (std::size_t i = 1; i < length; ++i) {
        code_point = code_point << 6 | (bytes[i] & 0x3F);
    }
    return code_point;
}

}  // namespace

std::size_t well_formed_length(const unsigned char* bytes, std::size_t n, std::size_t* prefix) {
    *prefix = n == 0 ? 0 : 1;
    for (const sequence_form& form : FORMS) {
        if (n == 0 || !in_range(bytes[0], form.bytes[0])) {
            continue;
        }
        std::size_t matched = 1;
        // The test against n comes before the read, so a truncated sequence ends the match. F0 9F
        // 98 61 stops with matched at 3.
        while (matched < form.length && matched < n && in_range(bytes[matched], form.bytes[matched])) {
            ++matched;
        }
        if (matched == form.length) {
            *prefix = matched;
            return matched;
        }
        *prefix = matched;
        return 0;
    }
    return 0;
}

bool is_valid(const unsigned char* bytes, std::size_t n) {
    std::size_t at = 0;
    while (at < n) {
        std::size_t prefix = 0;
        const std::size_t length = well_formed_length(bytes + at, n - at, &prefix);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::vector<std::uint16_t> decode_to_utf16(const unsigned char* bytes, std::size_t n) {
    std::vector<std::uint16_t> units;
    std::size_t at = 0;
    while (at < n) {
        std::size_t prefix = 0;
        const std::size_t length = well_formed_length(bytes + at, n - at, &prefix);
        if (length == 0) {
            units.push_back(0xFFFD);
            // Skips only the matched start: in E0 9F BF the 9F does not fit after E0, so each of
            // the three bytes gives its own U+FFFD.
            at += prefix;
            continue;
        }
        const std::uint32_t code_point = code_point_of(bytes + at, length);
        if (code_point < 0x10000) {
            units.push_back(static_cast<std::uint16_t>(code_point));
        } else {
            // The offset fits in 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, which
            // splits into 0x3D and 0x200, giving D83D DE00.
            const std::uint32_t offset = code_point - 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
        }
        at += length;
    }
    return units;
}

bool is_well_formed_utf16(const std::uint16_t* units, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        // A low surrogate seen here has no partner, because the step below skips the second half
        // of each pair.
        if (low) {
            return false;
        }
        if (high) {
            if (i + 1 == n || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

std::string encode_from_utf16(const std::u16string& units) {
    std::string bytes;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low_follows = i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (high && low_follows) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Must precede the choice of length, so that a lone surrogate is written as EF BF BD.
            c = 0xFFFD;
        }
        // The rows of the table: 7, 11, 16 and 21 bits of the code point.
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | c >> 6);
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | c >> 12);
            bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | c >> 18);
            bytes += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

}  // namespace reference_utf8
