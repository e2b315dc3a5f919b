// Differential fuzz target: strict UTF-8 decoding by MultiByteToWideChar
// against the reference decoder written for the tests. Both must agree on
// whether the bytes are valid and on every unit they decode to, strictly
// and leniently (where each maximal ill-formed subpart becomes U+FFFD).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32.h"
#include "tests/fuzz/checked_calls.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/reference_utf8.h"

namespace {

std::vector<std::uint16_t> plain(const std::vector<WCHAR>& units) {
    return std::vector<std::uint16_t>(units.begin(), units.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    const std::vector<std::uint16_t> expected = reference_utf8::decode_to_utf16(data, size);
    // The selector only varies the capacities of the failing calls.
    const unsigned selector = data[size - 1];

    const checked_calls::conversion<WCHAR> strict =
        checked_calls::decode(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, selector);
    FUZZ_CHECK(strict.ok == reference_utf8::is_valid(data, size),
               "strict UTF-8 validity differs from the reference");
    FUZZ_CHECK(!strict.ok || plain(strict.units) == expected,
               "strict UTF-8 decoding differs from the reference");

    const checked_calls::conversion<WCHAR> lenient =
        checked_calls::decode(CP_UTF8, 0, bytes, length, selector);
    FUZZ_CHECK(lenient.ok, "lenient UTF-8 decoding failed");
    FUZZ_CHECK(plain(lenient.units) == expected, "lenient UTF-8 decoding differs from the reference");
    return 0;
}
