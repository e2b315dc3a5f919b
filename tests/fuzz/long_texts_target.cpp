// Fuzz target for texts longer than one piece: a text of length -1 is
// converted a piece at a time, cut only where the cut changes nothing (not
// inside a UTF-8 sequence, a surrogate pair, or a base and its mark). The
// input is set just before the end of the first piece, behind a filler of
// 'a', so that every cut the services choose falls in or around it; the
// conversion of the terminated text must equal that of the explicit length,
// at every capacity. The first byte chooses the page (its value modulo 4)
// and the smaller capacities, the second how far before the end of the piece
// the input starts; the rest is read as bytes and as little-endian UTF-16
// units, as in the code_pages target.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/terminated_text.h"
#include "platform/win32.h"
#include "tests/fuzz/checked_calls.h"

namespace {

struct page_case {
    UINT code_page;
    bool single_byte;
};

const page_case PAGES[] = {{CP_ACP, true}, {CP_OEMCP, true}, {20866, true}, {CP_UTF8, false}};
const std::size_t PAGE_COUNT = sizeof PAGES / sizeof PAGES[0];

// Far enough before the end of the first piece that the whole search for a
// cut may fall inside the input.
const std::size_t LEAD_UNITS = 2 * code_pages::CUT_SEARCH;

template <typename Unit>
std::vector<Unit> behind_filler(const std::vector<Unit>& input, std::size_t lead) {
    std::vector<Unit> text(code_pages::PIECE_UNITS - lead, Unit('a'));
    text.insert(text.end(), input.begin(), input.end());
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const page_case& page = PAGES[data[0] % PAGE_COUNT];
    const unsigned selector = data[0] / PAGE_COUNT;
    const std::size_t lead = data[1] % LEAD_UNITS;
    data += 2;
    size -= 2;

    const std::vector<char> bytes(data, data + size);
    for (DWORD flags : {DWORD{0}, DWORD{MB_ERR_INVALID_CHARS}}) {
        checked_calls::decode_terminated(page.code_page, flags, behind_filler(bytes, lead), selector);
    }

    std::vector<WCHAR> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<WCHAR>(data[2 * i] | data[2 * i + 1] << 8);
    }
    const std::vector<DWORD> encode_flags =
        page.single_byte ? std::vector<DWORD>{0, WC_COMPOSITECHECK} : std::vector<DWORD>{0};
    for (DWORD flags : encode_flags) {
        checked_calls::encode_terminated(page.code_page, flags, behind_filler(units, lead), selector);
    }
    return 0;
}
