#include "tests/fuzz/checked_calls.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tests/fuzz/fuzz_check.h"

namespace checked_calls {

namespace {

const std::size_t GUARD_UNITS = 16;
const unsigned char GUARD_BYTE = 0xA5;
// Offsets of a terminated text from the start of its block, in units: every
// position within 16 bytes.
const std::size_t MISALIGNMENTS = 16;

template <typename Unit>
Unit guard_value() {
    Unit value;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&value);
    std::fill(bytes, bytes + sizeof value, GUARD_BYTE);
    return value;
}

template <typename Unit>
bool guards_intact(const std::vector<Unit>& buffer, std::size_t capacity) {
    return std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(capacity), buffer.end(),
                       [](Unit unit) { return unit == guard_value<Unit>(); });
}

// call(out, capacity) is one conversion call with everything else fixed;
// capacity 0 sizes.
template <typename Unit, typename Call>
conversion<Unit> sized_and_filled(Call call, DWORD failure_error, unsigned selector) {
    const int count = call(static_cast<Unit*>(nullptr), 0);
    if (count <= 0) {
        FUZZ_CHECK(count == 0, "a conversion call returned a negative count");
        FUZZ_CHECK(GetLastError() == failure_error, "a failed sizing pass left another error code");
        return {false, {}};
    }
    std::vector<Unit> exact(static_cast<std::size_t>(count));
    FUZZ_CHECK(call(exact.data(), count) == count, "the filling pass disagrees with the sizing pass");

    std::vector<Unit> guarded(exact.size() + GUARD_UNITS, guard_value<Unit>());
    FUZZ_CHECK(call(guarded.data(), count) == count, "a repeated filling pass gave another count");
    FUZZ_CHECK(std::equal(exact.begin(), exact.end(), guarded.begin()),
               "two filling passes wrote different units");
    FUZZ_CHECK(guards_intact(guarded, exact.size()), "the filling pass wrote past its capacity");

    if (count > 1) {
        const int smaller[] = {count - 1, 1 + static_cast<int>(selector % static_cast<unsigned>(count - 1))};
        for (int capacity : smaller) {
            std::vector<Unit> short_exact(static_cast<std::size_t>(capacity));
            FUZZ_CHECK(call(short_exact.data(), capacity) == 0, "a too small buffer did not fail the call");
            FUZZ_CHECK(GetLastError() == ERROR_INSUFFICIENT_BUFFER,
                       "a too small buffer left another error code");
            std::vector<Unit> short_guarded(static_cast<std::size_t>(capacity) + GUARD_UNITS,
                                            guard_value<Unit>());
            FUZZ_CHECK(call(short_guarded.data(), capacity) == 0, "a too small buffer did not fail the call");
            FUZZ_CHECK(guards_intact(short_guarded, static_cast<std::size_t>(capacity)),
                       "a call with a too small buffer wrote past its capacity");
        }
    }
    return {true, exact};
}

template <typename Unit>
std::size_t terminated_length(const std::vector<Unit>& text) {
    return static_cast<std::size_t>(std::find(text.begin(), text.end(), Unit(0)) - text.begin()) + 1;
}

// A copy of text up to its first zero, with that zero, at the end of a
// block that starts offset units earlier: the text ends where the block
// does, so that AddressSanitizer sees a read past the terminator, and it
// starts off the block's alignment, so that the fast paths' heads and tails
// are taken.
template <typename Unit>
std::vector<Unit> terminated_copy(const std::vector<Unit>& text, std::size_t offset) {
    const std::size_t length = terminated_length(text);
    std::vector<Unit> copy(offset + length, Unit(1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length - 1),
              copy.begin() + static_cast<std::ptrdiff_t>(offset));
    copy.back() = 0;
    return copy;
}

template <typename Unit>
void check_same(const conversion<Unit>& terminated, const conversion<Unit>& explicit_length) {
    FUZZ_CHECK(terminated.ok == explicit_length.ok, "length -1 and the explicit length disagree on failure");
    FUZZ_CHECK(terminated.units == explicit_length.units, "length -1 and the explicit length disagree");
}

// A copy of the bytes that ends right before a page that may not be read,
// so that a read past the end faults at once, in every build and also in
// code that AddressSanitizer leaves alone. One mapping, grown as needed,
// serves every copy; a copy lasts until the next one.
const void* before_guard_page(const void* bytes, std::size_t size) {
    static char* region = nullptr;
    static std::size_t usable = 0;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (size > usable) {
        if (region != nullptr) {
            munmap(region, usable + page);
        }
        usable = (size + page - 1) / page * page;
        void* mapping =
            mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        FUZZ_CHECK(mapping != MAP_FAILED, "no memory for a guarded copy");
        region = static_cast<char*>(mapping);
        FUZZ_CHECK(mprotect(region + usable, page, PROT_NONE) == 0, "cannot set up a guard page");
    }
    char* start = region + usable - size;
    std::memcpy(start, bytes, size);
    return start;
}

// call(start, -1) on a copy of text up to its first zero that ends before a
// guard page, and call(start, length) on the misaligned heap copy: the two
// must agree.
template <typename Out, typename Unit, typename Call>
conversion<Out> terminated_and_explicit(const std::vector<Unit>& text, unsigned selector, Call call) {
    const std::size_t offset = selector % MISALIGNMENTS;
    const std::vector<Unit> copy = terminated_copy(text, offset);
    const Unit* start = copy.data() + offset;
    const std::size_t length = copy.size() - offset;
    const auto* guarded = static_cast<const Unit*>(before_guard_page(start, length * sizeof(Unit)));
    const conversion<Out> terminated = call(guarded, -1);
    check_same(terminated, call(start, static_cast<int>(length)));
    return terminated;
}

}  // namespace

conversion<WCHAR> decode(UINT code_page, DWORD flags, const char* bytes, int length, unsigned selector) {
    auto call = [&](WCHAR* out, int capacity) {
        return MultiByteToWideChar(code_page, flags, bytes, length, out, capacity);
    };
    return sized_and_filled<WCHAR>(call, ERROR_NO_UNICODE_TRANSLATION, selector);
}

conversion<char> encode(UINT code_page, DWORD flags, const WCHAR* units, int length, unsigned selector) {
    auto call = [&](char* out, int capacity) {
        return WideCharToMultiByte(code_page, flags, units, length, out, capacity, nullptr, nullptr);
    };
    // Characters a page lacks are substituted, so no text fails to encode.
    conversion<char> result = sized_and_filled<char>(call, ERROR_SUCCESS, selector);
    FUZZ_CHECK(result.ok, "encoding failed");
    return result;
}

conversion<WCHAR> decode_terminated(UINT code_page, DWORD flags, const std::vector<char>& text,
                                    unsigned selector) {
    return terminated_and_explicit<WCHAR>(text, selector, [&](const char* start, int length) {
        return decode(code_page, flags, start, length, selector);
    });
}

conversion<char> encode_terminated(UINT code_page, DWORD flags, const std::vector<WCHAR>& text,
                                   unsigned selector) {
    return terminated_and_explicit<char>(text, selector, [&](const WCHAR* start, int length) {
        return encode(code_page, flags, start, length, selector);
    });
}

}  // namespace checked_calls
