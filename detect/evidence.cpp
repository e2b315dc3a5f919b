#include "detect/evidence.h"

#include <cstring>

#include "platform/win32.h"

namespace {

using letter_model::BYTE_SYMBOLS;
using letter_model::CASE_SHIFT;
using letter_model::READING_COUNT;
using letter_model::SYMBOL_MASK;

const std::uint64_t EVERY_BYTE_01 = 0x0101010101010101ull;
const std::uint64_t EVERY_BYTE_80 = 0x8080808080808080ull;

// Control bytes that no text holds. Allowed: tab, line feed, vertical tab,
// form feed, carriage return, and the two that DOS files carry, 1A (the end
// of file mark of DOS editors) and 1B (escape, before a screen colour).
int sequence_length(unsigned char lead);

bool is_binary_byte(unsigned char b) {
    return (b < 0x20 && !(b >= 0x09 && b <= 0x0D) && b != 0x1A && b != 0x1B) || b == 0x7F;
}

// The high bit of each byte of `low_bits` (bytes below 0x80) that is at
// least `k` (1..0x80); no carry crosses a byte.
std::uint64_t at_least(std::uint64_t low_bits, unsigned k) {
    return (low_bits + (0x80u - k) * EVERY_BYTE_01) & EVERY_BYTE_80;
}

// The high bit of each byte of `word` that is_binary_byte refuses.
std::uint64_t binary_bytes(std::uint64_t word) {
    const std::uint64_t ascii = ~word & EVERY_BYTE_80;
    const std::uint64_t low_bits = word & ~EVERY_BYTE_80;
    const std::uint64_t controls = ~at_least(low_bits, 0x20);
    const std::uint64_t spaces = at_least(low_bits, 0x09) & ~at_least(low_bits, 0x0E);
    const std::uint64_t dos_marks = at_least(low_bits, 0x1A) & ~at_least(low_bits, 0x1C);
    const std::uint64_t delete_bytes = at_least(low_bits, 0x7F);
    return ascii & ((controls & ~spaces & ~dos_marks) | delete_bytes);
}

std::uint64_t load_word(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

bool has_binary_byte(const unsigned char* bytes, std::size_t length) {
    std::uint64_t found = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        found |= binary_bytes(load_word(bytes + i));
    }
    for (; i < length; ++i) {
        found |= is_binary_byte(bytes[i]);
    }
    return found != 0;
}

// The weight of the symbol `after` right after `before` (symbols with their
// case, as in the tables), with `two_before` the symbol before `before`;
// `repeated` when it is the same character again.
int symbol_pair_weight(unsigned char two_before, unsigned char before, unsigned char after, bool repeated) {
    const int after_symbol = after & SYMBOL_MASK;
    if (repeated && after_symbol >= letter_model::SYMBOL_BOX &&
        after_symbol <= letter_model::SYMBOL_BOX_SIDES) {
        return letter_model::BOX_REPEATED_WEIGHT;
    }
    int weight = letter_model::PAIR_WEIGHTS[before & SYMBOL_MASK][after_symbol];
    const int after_case = after >> CASE_SHIFT;
    if (after_case != 0) {
        weight += letter_model::CASE_WEIGHTS[two_before >> CASE_SHIFT][before >> CASE_SHIFT][after_case - 1];
    }
    return weight;
}

// The weight of `current` right after `previous` and `two_before` in one
// single-byte reading.
int pair_weight(const unsigned char* symbols, unsigned char two_before, unsigned char previous,
                unsigned char current) {
    return symbol_pair_weight(symbols[two_before], symbols[previous], symbols[current], current == previous);
}

// The symbol of a character of the UTF-8 reading.
unsigned char symbol_of_code(std::uint32_t code) {
    using namespace letter_model;
    if (code < 0x80) {
        return BYTE_SYMBOLS[0][code];  // ASCII reads the same in every page
    }
    if (code <= 0x9F) {
        return SYMBOL_BAD;
    }
    if (code >= CYRILLIC_FIRST && code < CYRILLIC_FIRST + CYRILLIC_COUNT) {
        return CYRILLIC_SYMBOLS[code - CYRILLIC_FIRST];
    }
    if (code >= BOX_FIRST && code <= BOX_LAST) {
        return BOX_SYMBOLS[code - BOX_FIRST];
    }
    for (unsigned short mark : TYPO_MARKS) {
        if (mark == code) {
            return SYMBOL_TYPO;
        }
    }
    return SYMBOL_OTHER;
}

// Scores the UTF-8 reading of the bytes the single-byte readings were scored
// on: the pairs of characters with a character above U+007F. Only well-formed
// text is scored, so the decoding needs no checks of its own.
void score_utf8_reading(text_evidence* evidence, const unsigned char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char b = bytes[i];
        if (evidence->utf8_continuations > 0) {
            evidence->utf8_code = evidence->utf8_code << 6 | (b & 0x3Fu);
            if (--evidence->utf8_continuations > 0) {
                continue;
            }
        } else if (b >= 0x80) {
            evidence->utf8_continuations = sequence_length(b) - 1;
            evidence->utf8_code = b & (0x7Fu >> (evidence->utf8_continuations + 1));
            continue;
        } else {
            evidence->utf8_code = b;
        }
        const std::uint32_t code = evidence->utf8_code;
        const std::uint32_t previous = evidence->utf8_previous_code;
        if ((code | previous) >= 0x80) {
            evidence->utf8_score +=
                symbol_pair_weight(symbol_of_code(evidence->utf8_two_before_code), symbol_of_code(previous),
                                   symbol_of_code(code), code == previous);
        }
        evidence->utf8_two_before_code = previous;
        evidence->utf8_previous_code = code;
    }
}

// Scores the pairs of bytes with a byte above 0x7F, up to the limit; pairs of
// ASCII bytes read the same in every page and tell nothing apart. Returns
// how many bytes it went through.
std::size_t score_pairs(text_evidence* evidence, const unsigned char* bytes, std::size_t length) {
    unsigned char two_before = evidence->two_before_byte;
    unsigned char previous = evidence->previous_byte;
    std::size_t i = 0;
    while (i < length && evidence->scored_pairs < SCORED_PAIRS_LIMIT) {
        if (previous < 0x80 && i + 8 <= length && (load_word(bytes + i) & EVERY_BYTE_80) == 0) {
            two_before = bytes[i + 6];
            previous = bytes[i + 7];
            i += 8;
            continue;
        }
        const unsigned char current = bytes[i];
        if ((current | previous) & 0x80) {
            for (int reading = 0; reading < READING_COUNT; ++reading) {
                evidence->scores[reading] +=
                    pair_weight(BYTE_SYMBOLS[reading], two_before, previous, current);
            }
            ++evidence->scored_pairs;
        }
        two_before = previous;
        previous = current;
        ++i;
    }
    return i;
}

bool has_high_byte(const unsigned char* bytes, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        if ((load_word(bytes + i) & EVERY_BYTE_80) != 0) {
            return true;
        }
    }
    for (; i < length; ++i) {
        if (bytes[i] & 0x80) {
            return true;
        }
    }
    return false;
}

bool well_formed_utf8(const unsigned char* bytes, std::size_t length) {
    if (length == 0) {
        return true;
    }
    // The sizing call (no output) is the vector validator; pieces are far
    // below the int range of its count.
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<LPCCH>(bytes),
                               static_cast<int>(length), nullptr, 0) != 0;
}

// The length of the sequence that `lead` opens; 1 for a byte that opens
// none, which the validator then rejects.
int sequence_length(unsigned char lead) {
    if (lead >= 0xF0) {
        return lead <= 0xF4 ? 4 : 1;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC2 ? 2 : 1;
}

// Where the last whole sequence of the piece ends: before a lead among its
// last three bytes whose sequence runs past the end.
std::size_t whole_sequences_end(const unsigned char* bytes, std::size_t length) {
    const std::size_t first = length > 3 ? length - 3 : 0;
    for (std::size_t i = length; i > first; --i) {
        const unsigned char b = bytes[i - 1];
        if ((b & 0xC0) != 0x80) {
            return i - 1 + static_cast<std::size_t>(sequence_length(b)) > length ? i - 1 : length;
        }
    }
    return length;
}

void check_utf8(text_evidence* evidence, const unsigned char* bytes, std::size_t length) {
    std::size_t start = 0;
    if (evidence->utf8_tail_length > 0) {
        // Complete the cut sequence with the first bytes of this piece.
        const int needed = sequence_length(evidence->utf8_tail[0]);
        while (evidence->utf8_tail_length < needed && start < length) {
            evidence->utf8_tail[evidence->utf8_tail_length++] = bytes[start++];
        }
        if (evidence->utf8_tail_length < needed) {
            return;
        }
        evidence->utf8_well_formed =
            well_formed_utf8(evidence->utf8_tail, static_cast<std::size_t>(evidence->utf8_tail_length));
        evidence->utf8_tail_length = 0;
        if (!evidence->utf8_well_formed) {
            return;
        }
    }
    const std::size_t end = start + whole_sequences_end(bytes + start, length - start);
    evidence->utf8_well_formed = well_formed_utf8(bytes + start, end - start);
    for (std::size_t i = end; i < length; ++i) {
        evidence->utf8_tail[evidence->utf8_tail_length++] = bytes[i];
    }
}

}  // namespace

void start_evidence(text_evidence* evidence) {
    std::memset(evidence, 0, sizeof *evidence);
    evidence->utf8_well_formed = true;
    evidence->two_before_byte = ' ';
    evidence->previous_byte = ' ';
    evidence->utf8_two_before_code = ' ';
    evidence->utf8_previous_code = ' ';
}

bool add_text(text_evidence* evidence, const unsigned char* bytes, std::size_t length) {
    if (evidence->ended) {
        return false;
    }
    const void* zero = std::memchr(bytes, 0, length);
    if (zero != nullptr) {
        length = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes);
        evidence->ended = true;
    }
    if (length == 0) {
        return !evidence->ended;
    }
    if (!evidence->has_control) {
        evidence->has_control = has_binary_byte(bytes, length);
    }
    if (!evidence->has_high_byte) {
        evidence->has_high_byte = has_high_byte(bytes, length);
    }
    if (evidence->utf8_well_formed) {
        check_utf8(evidence, bytes, length);
    }
    if (evidence->scored_pairs < SCORED_PAIRS_LIMIT) {
        const std::size_t scored = score_pairs(evidence, bytes, length);
        if (evidence->utf8_well_formed) {
            score_utf8_reading(evidence, bytes, scored);
        }
    }
    evidence->two_before_byte = length >= 2 ? bytes[length - 2] : evidence->previous_byte;
    evidence->previous_byte = bytes[length - 1];
    return !evidence->ended;
}

void finish_evidence(text_evidence* evidence) {
    if (evidence->utf8_tail_length > 0) {
        evidence->utf8_cut_at_end = evidence->utf8_well_formed;
        evidence->utf8_well_formed = false;
        evidence->utf8_tail_length = 0;
    }
    evidence->ended = true;
}
