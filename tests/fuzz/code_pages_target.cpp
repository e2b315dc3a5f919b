// Fuzz target for MultiByteToWideChar and WideCharToMultiByte on every code
// page and flag the program uses. The first input byte chooses the smaller
// capacities to try; the rest is read both as bytes to decode and as
// little-endian UTF-16 units to encode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32.h"
#include "tests/fuzz/checked_calls.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/reference_utf8.h"

namespace {

struct page_case {
    UINT code_page;
    bool single_byte;
};

// The identifiers the name table gives, and the fixed pages behind 0 and 1.
const page_case PAGES[] = {{CP_ACP, true}, {CP_OEMCP, true}, {866, true},
                           {1251, true},   {20866, true},    {CP_UTF8, false}};

const DWORD DECODE_FLAGS[] = {0, MB_ERR_INVALID_CHARS};

bool is_surrogate(WCHAR unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool well_formed(const std::vector<WCHAR>& units) {
    std::vector<std::uint16_t> plain(units.begin(), units.end());
    return reference_utf8::is_well_formed_utf16(plain.data(), plain.size());
}

std::vector<DWORD> encode_flags(const page_case& page) {
    if (page.single_byte) {
        return {0, WC_COMPOSITECHECK};
    }
    return {0};
}

// A decoded text written back must give exactly the bytes it came from:
// every byte of a single-byte page is a character of its own that encodes
// to that byte again, and none of them is a non-spacing mark that the
// composite check could join to the character before it.
void check_round_trip(const page_case& page, const std::vector<WCHAR>& decoded, const char* bytes,
                      std::size_t n, unsigned selector) {
    for (DWORD flags : encode_flags(page)) {
        const checked_calls::conversion<char> encoded = checked_calls::encode(
            page.code_page, flags, decoded.data(), static_cast<int>(decoded.size()), selector);
        FUZZ_CHECK(encoded.units == std::vector<char>(bytes, bytes + n),
                   "decoding and encoding again changed the text");
    }
}

void check_decoding(const page_case& page, const char* bytes, std::size_t n, unsigned selector) {
    for (DWORD flags : DECODE_FLAGS) {
        const checked_calls::conversion<WCHAR> decoded =
            checked_calls::decode(page.code_page, flags, bytes, static_cast<int>(n), selector);
        if (page.single_byte) {
            FUZZ_CHECK(decoded.ok, "a single-byte page failed to decode");
            FUZZ_CHECK(decoded.units.size() == n, "a single-byte page did not give one unit per byte");
            for (WCHAR unit : decoded.units) {
                FUZZ_CHECK(!is_surrogate(unit), "a single-byte page decoded a byte to a surrogate");
            }
        } else {
            FUZZ_CHECK(decoded.ok || flags == MB_ERR_INVALID_CHARS, "lenient UTF-8 decoding failed");
            FUZZ_CHECK(!decoded.ok || well_formed(decoded.units), "UTF-8 decoded to ill-formed UTF-16");
        }
        if (decoded.ok && (page.single_byte || flags == MB_ERR_INVALID_CHARS)) {
            check_round_trip(page, decoded.units, bytes, n, selector);
        }
        const std::vector<char> text(bytes, bytes + n);
        checked_calls::decode_terminated(page.code_page, flags, text, selector);
    }
}

// A lone surrogate cannot be written in UTF-8; the encoder puts U+FFFD in
// its place, so reading the output back gives the input with that change.
std::vector<std::uint16_t> with_lone_surrogates_replaced(const std::vector<WCHAR>& units) {
    std::vector<std::uint16_t> expected;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            expected.push_back(units[i]);
            expected.push_back(units[++i]);
        } else {
            expected.push_back(is_surrogate(units[i]) ? 0xFFFD : units[i]);
        }
    }
    return expected;
}

void check_encoding(const page_case& page, const std::vector<WCHAR>& units, unsigned selector) {
    for (DWORD flags : encode_flags(page)) {
        const checked_calls::conversion<char> encoded = checked_calls::encode(
            page.code_page, flags, units.data(), static_cast<int>(units.size()), selector);
        const std::size_t n = encoded.units.size();
        if (!page.single_byte) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(encoded.units.data());
            FUZZ_CHECK(reference_utf8::is_valid(bytes, n), "UTF-8 encoding wrote ill-formed UTF-8");
            FUZZ_CHECK(reference_utf8::decode_to_utf16(bytes, n) == with_lone_surrogates_replaced(units),
                       "UTF-8 encoding did not write the units it was given");
        } else if (flags == 0) {
            FUZZ_CHECK(n == units.size(), "a single-byte page did not write one byte per unit");
        } else {
            // A composition joins exactly two units into one byte.
            FUZZ_CHECK(n <= units.size() && 2 * n >= units.size(),
                       "composite check wrote an impossible count");
        }
        checked_calls::encode_terminated(page.code_page, flags, units, selector);
    }
}

// The program's own road: decode strictly, then encode into every page.
void check_transcoding(const page_case& source, const std::vector<char>& text, unsigned selector) {
    const checked_calls::conversion<WCHAR> wide =
        checked_calls::decode_terminated(source.code_page, MB_ERR_INVALID_CHARS, text, selector);
    if (wide.ok) {
        for (const page_case& destination : PAGES) {
            for (DWORD flags : encode_flags(destination)) {
                checked_calls::encode_terminated(destination.code_page, flags, wide.units, selector);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t page_count = sizeof PAGES / sizeof PAGES[0];
    const page_case& page = PAGES[data[0] % page_count];
    const unsigned selector = data[0] / page_count;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t n = size - 1;

    std::vector<WCHAR> units(n / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<WCHAR>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
    }
    check_decoding(page, bytes, n, selector);
    if (!units.empty()) {
        check_encoding(page, units, selector);
    }
    check_transcoding(page, std::vector<char>(bytes, bytes + n), selector);
    return 0;
}
