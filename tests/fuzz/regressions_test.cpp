// Faults that the fuzz targets found, each named after what was wrong, with
// the input that shows it.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "codec/terminated_text.h"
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

// The composing blocks of a single-byte page leave a block that holds a mark
// to a loop unit by unit, whose first mark may compose with the unit before
// the block: the loop found that unit at an index computed as an unsigned
// count less one, an offset that wraps around, which the sanitizer reports as
// undefined (found by long_texts: marks on marks right after the filler that
// ends one unit into a block).
TEST(FuzzRegressions, AMarkThatStartsABlockComposesWithTheUnitBeforeIt) {
    std::u16string tail = u"e\u0301\u0418\u0306";
    tail += std::u16string(120, u'\u0301');
    tail += u"\u0415\u0308";
    for (std::size_t lead = 0; lead < 70; ++lead) {
        const std::u16string text = std::u16string(code_pages::PIECE_UNITS - lead, u'a') + tail;
        // With its length and with its zero (which goes a piece at a time),
        // the same bytes.
        std::string results[2];
        for (const int length : {static_cast<int>(text.size()), -1}) {
            const int sized = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text.c_str(), length, nullptr, 0,
                                                  nullptr, nullptr);
            ASSERT_GT(sized, 0) << "lead " << lead;
            std::string bytes(static_cast<std::size_t>(sized), '\0');
            ASSERT_EQ(WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text.c_str(), length, bytes.data(),
                                          sized, nullptr, nullptr),
                      sized)
                << "lead " << lead;
            results[length < 0] = length < 0 ? bytes.substr(0, bytes.size() - 1) : bytes;
        }
        EXPECT_EQ(results[0], results[1]) << "lead " << lead;
    }
}

}  // namespace
