// Faults that the fuzz targets found, each named after what was wrong, with
// the input that shows it.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "platform/win32.h"

namespace {

// The search for the zero unit of a text of length -1 read 64 bytes at a
// time from any 16-byte boundary: when the zero stood in the last 16 bytes
// before an unmapped page, the load ran into that page and the run died
// (found by code_pages, whose terminated texts start off their block's
// alignment; in the program a piece of a long text can start anywhere).
TEST(FuzzRegressions, ATerminatedWideTextIsNotReadIntoTheUnmappedPageAfterIt) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapping = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(mapping) + page, page, PROT_NONE), 0);
    auto* units = static_cast<WCHAR*>(mapping);
    const std::size_t count = page / sizeof(WCHAR);
    // Texts that end right before the unmapped page, starting at every unit
    // of the last 128 bytes before it.
    for (std::size_t length = 1; length <= 64; ++length) {
        WCHAR* text = units + count - length;
        for (std::size_t i = 0; i + 1 < length; ++i) {
            text[i] = u'a';
        }
        text[length - 1] = 0;
        for (UINT code_page : {UINT{CP_ACP}, UINT{CP_OEMCP}, UINT{20866}, UINT{CP_UTF8}}) {
            const DWORD flags = code_page == CP_UTF8 ? 0 : WC_COMPOSITECHECK;
            EXPECT_EQ(WideCharToMultiByte(code_page, flags, text, -1, nullptr, 0, nullptr, nullptr),
                      static_cast<int>(length))
                << "code page " << code_page << ", " << length << " units";
        }
    }
    munmap(mapping, 2 * page);
}

}  // namespace
