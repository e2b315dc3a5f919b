// Counts that do not fit in int make the call fail; they never wrap. The
// inputs are real memory: one small page of text mapped again and again
// side by side into a view of more than 2 GiB, so nothing is read that is
// not there and little memory is used.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32.h"

namespace {

constexpr std::size_t CHUNK = std::size_t{1} << 20;

// A read-only view of `size` bytes repeating `chunk` (CHUNK bytes), followed
// by one more chunk `last`. Null when the system will not map it.
struct repeated_view {
    unsigned char* base = nullptr;
    std::size_t length = 0;
};

int memory_file(const std::vector<unsigned char>& content) {
    char name[] = "/tmp/cpconv-view-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return -1;
    unlink(name);
    if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

repeated_view map_repeated(const std::vector<unsigned char>& chunk, std::size_t copies,
                           const std::vector<unsigned char>& last) {
    repeated_view view;
    const std::size_t length = (copies + 1) * CHUNK;
    void* reserved = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) return view;
    auto* base = static_cast<unsigned char*>(reserved);
    const int body = memory_file(chunk);
    const int tail = memory_file(last);
    bool mapped = body >= 0 && tail >= 0;
    for (std::size_t k = 0; mapped && k <= copies; ++k) {
        mapped = mmap(base + k * CHUNK, CHUNK, PROT_READ, MAP_SHARED | MAP_FIXED, k == copies ? tail : body,
                      0) != MAP_FAILED;
    }
    if (body >= 0) close(body);
    if (tail >= 0) close(tail);
    if (!mapped) {
        munmap(reserved, length);
        return view;
    }
    view.base = base;
    view.length = length;
    return view;
}

void unmap(const repeated_view& view) {
    if (view.base != nullptr) munmap(view.base, view.length);
}

class CountOverflow : public testing::Test {
  protected:
    void SetUp() override {
        if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
    }
};

// 716 Mi units of U+0800 take three bytes each in UTF-8: more than INT_MAX.
TEST_F(CountOverflow, Utf8EncodingCountAboveIntMaxFails) {
    std::vector<unsigned char> chunk(CHUNK);
    for (std::size_t k = 0; k < CHUNK; k += 2) {
        chunk[k] = 0x00;  // U+0800, little-endian
        chunk[k + 1] = 0x08;
    }
    const std::size_t units = static_cast<std::size_t>(INT_MAX) / 3 + 1;
    const repeated_view view = map_repeated(chunk, (units * 2) / CHUNK + 1, chunk);
    if (view.base == nullptr) GTEST_SKIP() << "cannot map the view";
    const auto* text = reinterpret_cast<const WCHAR*>(view.base);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    unmap(view);
}

// With length -1 the text runs to its first zero, here after 2 GiB of "A".
TEST_F(CountOverflow, TerminatedTextLongerThanIntMaxFails) {
    const std::vector<unsigned char> letters(CHUNK, 'A');
    std::vector<unsigned char> last(CHUNK, 'A');
    last[CHUNK / 2] = 0;
    const repeated_view view = map_repeated(letters, (std::size_t{1} << 31) / CHUNK, last);
    if (view.base == nullptr) GTEST_SKIP() << "cannot map the view";
    const auto* text = reinterpret_cast<const char*>(view.base);
    for (UINT page : {UINT{1251}, UINT{866}, UINT{20866}, UINT{CP_UTF8}}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0), 0) << page;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << page;
    }
    unmap(view);
}

TEST_F(CountOverflow, TerminatedWideTextLongerThanIntMaxFails) {
    const std::vector<unsigned char> letters(CHUNK, 0x41);  // U+4141
    std::vector<unsigned char> last(CHUNK, 0x41);
    last[CHUNK / 2] = 0;
    last[CHUNK / 2 + 1] = 0;
    const repeated_view view = map_repeated(letters, (std::size_t{1} << 32) / CHUNK, last);
    if (view.base == nullptr) GTEST_SKIP() << "cannot map the view";
    const auto* text = reinterpret_cast<const WCHAR*>(view.base);
    // One page: the three share the loop, and each pass reads 4 GiB.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WideCharToMultiByte(20866, WC_COMPOSITECHECK, text, -1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    unmap(view);
}

}  // namespace
