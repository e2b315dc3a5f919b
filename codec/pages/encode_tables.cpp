// The small tables of encode_tables.h, derived from the page's tables.
#include "codec/pages/encode_tables.h"

#include <bitset>
#include <cstdint>

namespace code_pages {

namespace {

// How many bytes of the upper half decode into the window and encode back.
unsigned bytes_in_window(const single_byte_page& page, std::uint32_t window) {
    unsigned count = 0;
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        const char16_t unit = page.decode[byte];
        count += unit >= window && unit - window < WINDOW_UNITS && encode_unit(page, unit) == byte ? 1 : 0;
    }
    return count;
}

// The units of Russian text outside the window of its letters, the most
// common first: the slots take as many of them as a multiplier can put into
// slots of their own.
const char16_t SLOT_UNITS[] = {u'ё', u'—', u'«', u'»', u'Ё', u'–',     u'…',
                               u'№', u'“', u'”', u'„', u'’', u'\u00A0'};

unsigned slot_of(char16_t unit, std::uint32_t multiplier) {
    return ((unit * multiplier) & 0xFFFFu) >> 12;
}

// The first odd multiplier that gives each of the first count units a slot
// of its own, or 0.
std::uint32_t slots_multiplier(std::size_t count) {
    for (std::uint32_t multiplier = 1; multiplier < 0x10000; multiplier += 2) {
        unsigned taken = 0;
        std::size_t k = 0;
        for (; k < count && (taken & 1u << slot_of(SLOT_UNITS[k], multiplier)) == 0; ++k) {
            taken |= 1u << slot_of(SLOT_UNITS[k], multiplier);
        }
        if (k == count) {
            return multiplier;
        }
    }
    return 0;
}

// How many of the units take slots, and the multiplier that gives them:
// the same for every page.
struct slot_choice {
    std::size_t count;
    std::uint32_t multiplier;
};

slot_choice choose_slots() {
    slot_choice choice{sizeof SLOT_UNITS / sizeof SLOT_UNITS[0], 0};
    while (choice.count > 0 && (choice.multiplier = slots_multiplier(choice.count)) == 0) {
        --choice.count;
    }
    return choice;
}

void derive_slots(const single_byte_page& page, encode_tables& tables) {
    static const slot_choice CHOICE = choose_slots();
    const std::size_t count = CHOICE.count;
    const std::uint32_t multiplier = CHOICE.multiplier;
    tables.multiplier = static_cast<short>(multiplier);
    for (std::size_t k = 0; k < count; ++k) {
        const char16_t unit = SLOT_UNITS[k];
        const unsigned slot = slot_of(unit, multiplier);
        tables.key_low[slot] = static_cast<unsigned char>(unit & 0xFF);
        tables.key_high[slot] = static_cast<unsigned char>(unit >> 8);
        tables.key_bytes[slot] = encode_unit(page, unit);
    }
}

// Whether no unit of the page's range of marks is covered by the blocks'
// lanes: ASCII, the window or a slot's key.
bool marks_apart(const encode_tables& tables, const single_byte_page& page) {
    const auto multiplier = static_cast<std::uint16_t>(tables.multiplier);
    for (std::uint32_t unit = page.first_mark; unit <= page.last_mark; ++unit) {
        const unsigned slot = slot_of(static_cast<char16_t>(unit), multiplier);
        const bool keyed = tables.key_low[slot] == (unit & 0xFF) && tables.key_high[slot] == unit >> 8;
        if (unit < 0x80 || unit - tables.window < WINDOW_UNITS || keyed) {
            return false;
        }
    }
    return true;
}

encode_tables derive(const single_byte_page& page) {
    encode_tables tables{};
    tables.usable = true;
    for (unsigned unit = 0; unit < 0x80; ++unit) {
        tables.usable = tables.usable && encode_unit(page, static_cast<char16_t>(unit)) == unit;
    }
    // Every window worth trying has a decoded unit in one of its chunks. Its
    // units share their high byte, as the blocks test a unit's two bytes
    // apart. Most bytes share their chunk with others: each window is
    // counted once (the first of equal counts is kept, as before).
    std::uint32_t best = 0x80;
    unsigned best_count = 0;
    std::bitset<0x10000 / 16> counted;
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        const std::uint32_t chunk_start = page.decode[byte] & ~0xFu;
        for (std::uint32_t back = 0; back < WINDOW_UNITS; back += 16) {
            const std::uint32_t start = chunk_start - back;
            if (chunk_start < 0x80 + back || start % 0x100 + WINDOW_UNITS > 0x100 || counted[start / 16])
                continue;
            counted[start / 16] = true;
            const unsigned count = bytes_in_window(page, start);
            if (count > best_count) {
                best = start;
                best_count = count;
            }
        }
    }
    tables.window = static_cast<char16_t>(best);
    tables.consecutive = true;
    for (unsigned chunk = 0; chunk < WINDOW_CHUNKS; ++chunk) {
        for (unsigned k = 0; k < 16; ++k) {
            tables.bytes[chunk][k] = encode_unit(page, static_cast<char16_t>(best + 16 * chunk + k));
            tables.consecutive =
                tables.consecutive &&
                tables.bytes[chunk][k] == static_cast<unsigned char>(tables.bytes[chunk][0] + k);
        }
        tables.offset[chunk] = static_cast<unsigned char>(tables.bytes[chunk][0] - 16 * chunk);
    }
    derive_slots(page, tables);
    tables.first_mark = page.first_mark;
    tables.mark_span = static_cast<char16_t>(page.last_mark - page.first_mark);
    tables.marks_apart = marks_apart(tables, page);
    return tables;
}

}  // namespace

const encode_tables& encode_tables_of(const single_byte_page& page) {
    return derived_tables_of<encode_tables, derive>(page);
}

}  // namespace code_pages
