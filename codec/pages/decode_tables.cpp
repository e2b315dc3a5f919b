// The small tables of decode_tables.h, derived from the page's table.
#include "codec/pages/decode_tables.h"

#include <cstdint>

namespace code_pages {

namespace {

// The high byte that most bytes of the upper half decode to: the page's
// alphabet (0x04, Cyrillic, for all three pages).
unsigned char alphabet_high_byte(const single_byte_page& page) {
    unsigned counts[256] = {};
    unsigned char best = 0;
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        const unsigned high = page.decode[byte] >> 8;
        if (++counts[high] > counts[best]) best = static_cast<unsigned char>(high);
    }
    return best;
}

// Whether each shuffled chunk's low bytes are the byte plus a constant of
// the chunk plus a table that it shares with the shuffled chunks of its
// parity (decode_tables::paired), and those constants and tables.
void derive_pairs(decode_tables* tables) {
    bool have[2] = {false, false};
    tables->paired = tables->shuffles;
    for (unsigned chunk = 0; chunk < 16; ++chunk) {
        tables->paired_offset[chunk] = tables->offset[chunk];
    }
    for (unsigned slot = 0; slot < MAX_SHUFFLED && tables->shuffled_chunk[slot] != NO_CHUNK; ++slot) {
        const unsigned chunk = tables->shuffled_chunk[slot];
        const unsigned parity = chunk & 1;
        unsigned char* const pair = tables->pair_low[parity];
        const unsigned char* const low = tables->shuffled_low[slot];
        tables->paired_mask[chunk] = 0xFF;
        if (!have[parity]) {
            for (unsigned k = 0; k < 16; ++k) {
                pair[k] = static_cast<unsigned char>(low[k] - (16 * chunk + k));
            }
            tables->paired_offset[chunk] = 0;
            have[parity] = true;
            continue;
        }
        const auto constant = static_cast<unsigned char>(low[0] - 16 * chunk - pair[0]);
        for (unsigned k = 0; k < 16; ++k) {
            tables->paired =
                tables->paired && static_cast<unsigned char>(low[k] - (16 * chunk + k) - pair[k]) == constant;
        }
        tables->paired_offset[chunk] = constant;
    }
}

decode_tables derive(const single_byte_page& page) {
    decode_tables tables{};
    const unsigned char alphabet = alphabet_high_byte(page);
    unsigned shuffled = 0;
    for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
        tables.shuffled_chunk[slot] = NO_CHUNK;
    }
    for (unsigned chunk = 0; chunk < 16; ++chunk) {
        const char16_t* units = page.decode + 16 * chunk;
        bool same_high = true;
        bool consecutive = true;
        for (unsigned k = 0; k < 16; ++k) {
            same_high = same_high && (units[k] >> 8) == (units[0] >> 8);
            consecutive = consecutive && units[k] == units[0] + k;
        }
        // Shuffles cost every block, so only the alphabet gets them; the box
        // drawing of 866 and KOI8-R goes through the table.
        if (!same_high || (!consecutive && (shuffled == MAX_SHUFFLED || units[0] >> 8 != alphabet))) {
            continue;
        }
        tables.fast[chunk] = 0xFF;
        tables.high[chunk] = static_cast<unsigned char>(units[0] >> 8);
        if (consecutive) {
            // Sharing the high byte, sixteen consecutive units never carry into it.
            tables.offset[chunk] = static_cast<unsigned char>((units[0] & 0xFF) - 16 * chunk);
            continue;
        }
        tables.shuffles = true;
        tables.shuffled_chunk[shuffled] = static_cast<unsigned char>(chunk);
        for (unsigned k = 0; k < 16; ++k) {
            tables.shuffled_low[shuffled][k] = static_cast<unsigned char>(units[k] & 0xFF);
        }
        ++shuffled;
    }
    derive_pairs(&tables);
    unsigned others = 0;
    tables.streams = true;
    for (unsigned slot = 0; slot < MAX_OTHER; ++slot) {
        tables.other_chunk[slot] = NO_CHUNK;
    }
    for (unsigned chunk = 0; chunk < 16; ++chunk) {
        if (tables.fast[chunk] != 0) {
            continue;
        }
        if (others == MAX_OTHER) {
            tables.streams = false;
            break;
        }
        tables.other_chunk[others] = static_cast<unsigned char>(chunk);
        for (unsigned k = 0; k < 16; ++k) {
            tables.other_low[others][k] = static_cast<unsigned char>(page.decode[16 * chunk + k] & 0xFF);
            tables.other_high[others][k] = static_cast<unsigned char>(page.decode[16 * chunk + k] >> 8);
        }
        ++others;
    }
    return tables;
}

}  // namespace

const decode_tables& decode_tables_of(const single_byte_page& page) {
    return derived_tables_of<decode_tables, derive>(page);
}

}  // namespace code_pages
