#include "detect/evidence.h"

#include <cstring>

#include "platform/win32.h"

namespace {

using letter_model::BYTE_SYMBOLS;
using letter_model::CASE_SHIFT;
using letter_model::MODEL_COUNT;
using letter_model::READING_COUNT;
using letter_model::SYMBOL_MASK;

const std::uint64_t EVERY_BYTE_01 = 0x0101010101010101ull;
const std::uint64_t EVERY_BYTE_80 = 0x8080808080808080ull;

int sequence_length(unsigned char lead);

// Control bytes that no text holds. Allowed: tab, line feed, vertical tab,
// form feed, carriage return, and the two that DOS files carry, 1A (the end
// of file mark of DOS editors) and 1B (escape, before a screen colour).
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

// The index of the first binary byte of the piece, or `length`.
std::size_t first_binary_byte(const unsigned char* bytes, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        if (binary_bytes(load_word(bytes + i)) != 0) {
            break;
        }
    }
    for (; i < length; ++i) {
        if (is_binary_byte(bytes[i])) {
            return i;
        }
    }
    return length;
}

// The index of the first byte other than zero, or `length`.
std::size_t first_nonzero_byte(const unsigned char* bytes, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        if (load_word(bytes + i) != 0) {
            break;
        }
    }
    while (i < length && bytes[i] == 0) {
        ++i;
    }
    return i;
}

// The weight under `model` of the symbol `after` right after `before`
// (symbols with their case, as in the tables), with `two_before` the symbol
// before `before`; `repeated` when it is the same character again.
int symbol_pair_weight(int model, unsigned two_before, unsigned before, unsigned after, bool repeated) {
    const unsigned after_symbol = after & SYMBOL_MASK;
    if (repeated && after_symbol >= static_cast<unsigned>(letter_model::SYMBOL_BOX) &&
        after_symbol <= static_cast<unsigned>(letter_model::SYMBOL_BOX_SIDES)) {
        return letter_model::BOX_REPEATED_WEIGHT;
    }
    int weight = letter_model::PAIR_WEIGHTS[model][before & SYMBOL_MASK][after_symbol];
    const unsigned after_case = after >> CASE_SHIFT;
    if (after_case != 0) {
        weight +=
            letter_model::CASE_WEIGHTS[model][two_before >> CASE_SHIFT][before >> CASE_SHIFT][after_case - 1];
    }
    return weight;
}

bool is_letter(unsigned symbol) {
    symbol &= SYMBOL_MASK;
    return symbol < static_cast<unsigned>(letter_model::LETTER_COUNT) ||
           symbol == static_cast<unsigned>(letter_model::SYMBOL_LATIN);
}

// Adds the weight of one pair of characters, given as symbols, under the
// models from `first` to `end`, and the cost of a mark between letters.
void add_pair(std::int64_t* scores, int first, int end, unsigned two_before, unsigned before, unsigned after,
              bool repeated) {
    const unsigned mark = before & SYMBOL_MASK;
    const int inside = (mark == static_cast<unsigned>(letter_model::SYMBOL_TYPO) ||
                        mark == static_cast<unsigned>(letter_model::SYMBOL_OTHER)) &&
                               is_letter(two_before) && is_letter(after)
                           ? letter_model::MARK_INSIDE_WORD_WEIGHT
                           : 0;
    for (int model = first; model < end; ++model) {
        scores[model] += symbol_pair_weight(model, two_before, before, after, repeated) + inside;
    }
}

// Whether `middle`, a byte above 0x7F, is a letter alone in a table's cell
// in the reading of `symbols`: a tab on one side and no letter on either.
bool cell_letter(const unsigned short* symbols, unsigned char before, unsigned char middle,
                 unsigned char after) {
    return middle >= 0x80 && (before == '\t' || after == '\t') && is_letter(symbols[middle]) &&
           !is_letter(symbols[before]) && !is_letter(symbols[after]);
}

// Whether one of the two bytes is a letter of KOI8-U where KOI8-R has box
// drawing, and the other a letter of KOI8-U.
bool koi8_u_letter_in_word(unsigned char first, unsigned char second) {
    const unsigned short* koi8_u = BYTE_SYMBOLS[letter_model::READING_KOI8_U];
    const unsigned short* koi8_r = BYTE_SYMBOLS[letter_model::READING_KOI8];
    const bool first_own = is_letter(koi8_u[first]) && !is_letter(koi8_r[first]);
    const bool second_own = is_letter(koi8_u[second]) && !is_letter(koi8_r[second]);
    return (first_own && is_letter(koi8_u[second])) || (second_own && is_letter(koi8_u[first]));
}

// Whether no text holds the character: the noncharacters (U+FDD0..U+FDEF
// and the last two of every plane), which Unicode keeps out of interchange,
// and the planes 4 to 13, where no character has ever been assigned. Bytes
// of the single-byte pages make them by chance: "ёлка" in 866 (F1 AB AA A0)
// is the well-formed UTF-8 of U+6BAA0. Private use characters are left as
// other characters: fonts of icons put them in real text, in the planes 15
// and 16 too.
bool never_in_text(std::uint32_t code) {
    return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE ||
           (code >= 0x40000 && code <= 0xDFFFF);
}

// The symbol of a character of the UTF-8 reading.
unsigned symbol_of_code(std::uint32_t code) {
    using namespace letter_model;
    if (code < CODE_TABLE_END) {
        return CODE_SYMBOLS[code];
    }
    if (never_in_text(code)) {
        return SYMBOL_BAD;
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
        if (code >= 0x80) {
            ++evidence->utf8_long_characters;
            evidence->utf8_two_byte_characters += code < 0x800;
            if (evidence->first_utf8_code == 0) {
                evidence->first_utf8_code = code;
            } else if (code != evidence->first_utf8_code) {
                evidence->utf8_codes_vary = true;
            }
        }
        if ((code | previous) >= 0x80) {
            add_pair(evidence->utf8_scores, 0, MODEL_COUNT, symbol_of_code(evidence->utf8_two_before_code),
                     symbol_of_code(previous), symbol_of_code(code), code == previous);
        }
        evidence->utf8_two_before_code = previous;
        evidence->utf8_previous_code = code;
    }
}

// Ends the run of bytes above 0x7F: its pairs weigh what the models say, or
// LIST_PAIR_WEIGHT each for a list of letters.
void end_run(text_evidence* evidence) {
    const bool list = !evidence->run_repeats && evidence->run_length >= LIST_LENGTH;
    for (int reading = 0; reading < READING_COUNT; ++reading) {
        for (int model = letter_model::FIRST_MODEL[reading]; model < letter_model::END_MODEL[reading];
             ++model) {
            evidence->scores[reading][model] +=
                list ? LIST_PAIR_WEIGHT * evidence->run_pairs : evidence->run_scores[reading][model];
            evidence->run_scores[reading][model] = 0;
        }
    }
    evidence->run_length = 0;
    evidence->run_bytes[0] = 0;
    evidence->run_bytes[1] = 0;
    evidence->run_repeats = false;
    evidence->run_pairs = 0;
}

// A byte above 0x7F into the run.
void add_to_run(text_evidence* evidence, unsigned char b) {
    const std::uint64_t bit = 1ull << (b & 63u);
    std::uint64_t& seen = evidence->run_bytes[(b >> 6) & 1u];
    evidence->run_repeats = evidence->run_repeats || (seen & bit) != 0;
    seen |= bit;
    ++evidence->run_length;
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
            if (current >= 0x80) {
                ++evidence->scored_high_bytes;
                for (int reading = 0; reading < READING_COUNT; ++reading) {
                    evidence->letters[reading] += is_letter(BYTE_SYMBOLS[reading][current]);
                }
                if (evidence->first_high_byte == 0) {
                    evidence->first_high_byte = current;
                } else if (current != evidence->first_high_byte) {
                    evidence->high_bytes_vary = true;
                }
            }
            evidence->koi8_u_letters_in_words += koi8_u_letter_in_word(previous, current);
            if (current >= 0x80) {
                add_to_run(evidence, current);
            }
            for (int reading = 0; reading < READING_COUNT; ++reading) {
                const unsigned short* symbols = BYTE_SYMBOLS[reading];
                evidence->cell_letters[reading] += cell_letter(symbols, two_before, previous, current);
                add_pair(evidence->run_scores[reading], letter_model::FIRST_MODEL[reading],
                         letter_model::END_MODEL[reading], symbols[two_before], symbols[previous],
                         symbols[current], current == previous);
            }
            ++evidence->run_pairs;
            if (current < 0x80) {
                end_run(evidence);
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

// One byte through the UTF-8 state, at `offset` in the file: a byte that no
// well-formed text can hold there marks its sequence bad (the lead's
// offset, or its own when it opens none), whatever bytes come after it. The
// ranges of the second byte after E0, ED, F0 and F4 keep out overlong forms,
// surrogates and code points past U+10FFFF, as the validator does.
void step_utf8(text_evidence* evidence, unsigned char b, std::uint64_t offset) {
    if (evidence->utf8_needed > 0) {
        if (b < evidence->utf8_next_low || b > evidence->utf8_next_high) {
            evidence->utf8 = UTF8_BAD;
            evidence->utf8_error_offset = evidence->utf8_sequence_offset;
            return;
        }
        if (--evidence->utf8_needed == 0) {
            evidence->utf8_sequences_seen = true;
        }
        evidence->utf8_next_low = 0x80;
        evidence->utf8_next_high = 0xBF;
        return;
    }
    if (b < 0x80) {
        return;
    }
    evidence->utf8_sequence_offset = offset;
    evidence->utf8_next_low = 0x80;
    evidence->utf8_next_high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        evidence->utf8_needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        evidence->utf8_needed = 2;
        evidence->utf8_next_low = b == 0xE0 ? 0xA0 : 0x80;
        evidence->utf8_next_high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        evidence->utf8_needed = 3;
        evidence->utf8_next_low = b == 0xF0 ? 0x90 : 0x80;
        evidence->utf8_next_high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        evidence->utf8 = UTF8_BAD;
        evidence->utf8_error_offset = offset;
    }
}

void step_utf8_bytes(text_evidence* evidence, const unsigned char* bytes, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && evidence->utf8 == UTF8_WELL_FORMED; ++i) {
        step_utf8(evidence, bytes[i], evidence->offset + i);
    }
}

// Checks the piece's bytes: the sequence left open by the last piece byte by
// byte, the whole sequences by the vector validator (and byte by byte only
// where it fails, to find where), and the sequence the piece's end leaves
// open byte by byte again, so that a start no later byte can complete is bad
// at once, wherever the pieces end.
void check_utf8(text_evidence* evidence, const unsigned char* bytes, std::size_t length) {
    std::size_t start = 0;
    while (evidence->utf8_needed > 0 && start < length && evidence->utf8 == UTF8_WELL_FORMED) {
        step_utf8(evidence, bytes[start], evidence->offset + start);
        ++start;
    }
    if (evidence->utf8 != UTF8_WELL_FORMED || start == length) {
        return;
    }
    const std::size_t end = start + whole_sequences_end(bytes + start, length - start);
    if (!well_formed_utf8(bytes + start, end - start)) {
        step_utf8_bytes(evidence, bytes, start, length);
        return;
    }
    if (!evidence->utf8_sequences_seen) {
        evidence->utf8_sequences_seen = has_high_byte(bytes + start, end - start);
    }
    step_utf8_bytes(evidence, bytes, end, length);
}

// Counts the bytes 00 and 04 at even and odd offsets among the first
// UTF16_SAMPLE_BYTES of the file.
void sample_utf16(text_evidence* evidence, const unsigned char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length && evidence->sample_bytes < UTF16_SAMPLE_BYTES; ++i) {
        const std::uint32_t at = evidence->sample_bytes++;
        if (at < 2) {
            evidence->first_bytes[at] = bytes[i];
        }
        if (bytes[i] == 0x00 || bytes[i] == 0x04) {
            ++evidence->high_units[at & 1];
        }
    }
}

// The bytes after the first zero byte: only whether one is not zero.
void look_past_the_end(text_evidence* evidence, const unsigned char* bytes, std::size_t length) {
    if (!evidence->data_after_zero && first_nonzero_byte(bytes, length) < length) {
        evidence->data_after_zero = true;
    }
}

// Adds bytes of the text, before its first zero byte.
void add_text_bytes(text_evidence* evidence, const unsigned char* bytes, std::size_t length) {
    if (!evidence->has_control) {
        const std::size_t control = first_binary_byte(bytes, length);
        if (control < length) {
            evidence->has_control = true;
            evidence->control_offset = evidence->offset + control;
        }
    }
    if (!evidence->has_high_byte) {
        evidence->has_high_byte = has_high_byte(bytes, length);
    }
    const bool well_formed_before = evidence->utf8 == UTF8_WELL_FORMED;
    if (well_formed_before) {
        check_utf8(evidence, bytes, length);
    }
    if (evidence->scored_pairs < SCORED_PAIRS_LIMIT) {
        std::size_t scored = score_pairs(evidence, bytes, length);
        if (evidence->utf8 != UTF8_WELL_FORMED && well_formed_before) {
            // Gone bad in this piece: the UTF-8 reading up to the bad sequence.
            const std::uint64_t before_error = evidence->utf8_error_offset > evidence->offset
                                                   ? evidence->utf8_error_offset - evidence->offset
                                                   : 0;
            scored = before_error < scored ? static_cast<std::size_t>(before_error) : scored;
        }
        if (well_formed_before) {
            score_utf8_reading(evidence, bytes, scored);
        }
    }
    evidence->two_before_byte = length >= 2 ? bytes[length - 2] : evidence->previous_byte;
    evidence->previous_byte = bytes[length - 1];
    evidence->text_length += length;
}

}  // namespace

void start_evidence(text_evidence* evidence) {
    std::memset(evidence, 0, sizeof *evidence);
    evidence->utf8 = UTF8_WELL_FORMED;
    evidence->utf8_well_formed = true;
    evidence->two_before_byte = ' ';
    evidence->previous_byte = ' ';
    evidence->utf8_two_before_code = ' ';
    evidence->utf8_previous_code = ' ';
}

bool add_text(text_evidence* evidence, const unsigned char* bytes, std::size_t length) {
    if (evidence->stopped) {
        return false;
    }
    sample_utf16(evidence, bytes, length);
    if (evidence->ended) {
        look_past_the_end(evidence, bytes, length);
    } else {
        const void* zero = std::memchr(bytes, 0, length);
        const std::size_t text =
            zero != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes)
                            : length;
        if (text > 0) {
            add_text_bytes(evidence, bytes, text);
        }
        if (zero != nullptr) {
            evidence->ended = true;
            look_past_the_end(evidence, bytes + text + 1, length - text - 1);
        }
    }
    evidence->offset += length;
    // Once the sample is taken, a file that starts with a zero byte, has a
    // byte other than zero after one or holds binary data is unknown whatever
    // follows; before, its bytes may still tell UTF-16, which is the reason
    // then ("H\0i\0" has data after a zero byte too), however the reads fall.
    if (evidence->sample_bytes >= UTF16_SAMPLE_BYTES &&
        ((evidence->ended && (evidence->text_length == 0 || evidence->data_after_zero)) ||
         evidence->has_control)) {
        evidence->stopped = true;
    }
    evidence->utf8_well_formed = evidence->utf8 == UTF8_WELL_FORMED;
    return !evidence->stopped;
}

void finish_evidence(text_evidence* evidence) {
    if (evidence->utf8 == UTF8_WELL_FORMED && evidence->utf8_needed > 0) {
        evidence->utf8 = UTF8_CUT_SHORT;
        evidence->utf8_error_offset = evidence->utf8_sequence_offset;
        evidence->utf8_needed = 0;
    }
    end_run(evidence);
    if (evidence->scored_pairs < SCORED_PAIRS_LIMIT) {
        // The text's last byte has no neighbour after it.
        for (int reading = 0; reading < READING_COUNT; ++reading) {
            evidence->cell_letters[reading] +=
                cell_letter(BYTE_SYMBOLS[reading], evidence->two_before_byte, evidence->previous_byte, ' ');
        }
    }
    evidence->utf8_well_formed = evidence->utf8 == UTF8_WELL_FORMED;
    evidence->utf8_cut_at_end = evidence->utf8 == UTF8_CUT_SHORT;
    evidence->ended = true;
}
