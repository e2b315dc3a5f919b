// What one pass over a file gathers for the decision: where its text ends
// (the first zero byte) and whether anything but zero bytes follows, whether
// it looks like UTF-16, whether the text is well-formed UTF-8 (and where it
// is not), whether it holds bytes no text holds, and the score of each
// reading (the single-byte pages and UTF-8) under each language model.
#ifndef CPCONV_DETECT_EVIDENCE_H
#define CPCONV_DETECT_EVIDENCE_H

#include <cstddef>
#include <cstdint>

#include "detect/letter_model.h"

// The state of UTF-8 well-formedness at the end of the bytes so far.
enum utf8_state {
    UTF8_WELL_FORMED,  // every byte so far is part of a well-formed sequence, or of one still open
    UTF8_BAD,          // a sequence that no later byte can make well-formed, at utf8_error_offset
    UTF8_CUT_SHORT     // well-formed but for a last sequence that the end of the text cuts
};

// The first bytes of the file in which zero bytes are counted for the
// pattern of UTF-16 text.
const std::uint32_t UTF16_SAMPLE_BYTES = 4096;

struct text_evidence {
    std::uint64_t offset;       // bytes of the file added so far
    bool ended;                 // the first zero byte has been seen: the text ends there
    std::uint64_t text_length;  // bytes before the first zero byte (so far, until it is seen)
    bool data_after_zero;       // a byte other than zero follows the first zero byte
    bool stopped;               // nothing later in the file can change the answer
    // The pattern of UTF-16: the first two bytes, and in the first
    // UTF16_SAMPLE_BYTES the bytes 00 and 04 (the high bytes of ASCII and of
    // Cyrillic) at even and at odd offsets.
    unsigned char first_bytes[2];
    std::uint32_t sample_bytes;
    std::uint32_t high_units[2];
    bool has_high_byte;             // some byte of the text is 0x80 or above
    bool has_control;               // a control byte that text never holds (binary data)
    std::uint64_t control_offset;   // where the first one is
    unsigned char previous_byte;    // the last byte so far (a space before the first)
    unsigned char two_before_byte;  // the byte before it (a space before the first)
    std::uint32_t scored_pairs;     // pairs of bytes with a byte above 0x7F, up to SCORED_PAIRS_LIMIT
    std::int64_t scores[letter_model::READING_COUNT][letter_model::MODEL_COUNT];
    // The run of bytes above 0x7F the scored text is in: how many, which
    // (a bit for each value), whether one of them repeats, and its pairs (the
    // one into it, those inside it, the one out of it), held back from the
    // scores until the run ends: a run of LIST_LENGTH bytes or more, none
    // repeated, is a list of letters, not words.
    std::uint32_t run_length;
    std::uint64_t run_bytes[2];
    bool run_repeats;
    std::uint32_t run_pairs;
    std::int64_t run_scores[letter_model::READING_COUNT][letter_model::MODEL_COUNT];
    // Of the bytes above 0x7F in the scored text: how many, and how many each
    // reading reads as letters.
    std::uint32_t scored_high_bytes;
    std::uint32_t letters[letter_model::READING_COUNT];
    // Of those letters, how many each reading reads as a letter alone in a
    // cell of a table: beside a tab, with no letter on either side.
    std::uint32_t cell_letters[letter_model::READING_COUNT];
    // Pairs in which a byte that KOI8-U reads as a letter and KOI8-R as box
    // drawing stands beside another letter: inside a word.
    std::uint32_t koi8_u_letters_in_words;
    // Whether the bytes above 0x7F of the scored text are more than one byte
    // value repeated, and in the UTF-8 reading more than one character.
    unsigned char first_high_byte;
    bool high_bytes_vary;
    std::uint32_t first_utf8_code;
    bool utf8_codes_vary;
    // UTF-8: the state, the sequence being read (its lead's offset, the
    // continuation bytes it still needs and the range of the next one), and
    // where the first bad or cut sequence starts.
    utf8_state utf8;
    bool utf8_well_formed;  // utf8 is UTF8_WELL_FORMED and, once finished, no sequence is open
    bool utf8_cut_at_end;   // utf8 is UTF8_CUT_SHORT
    std::uint64_t utf8_sequence_offset;
    int utf8_needed;
    unsigned char utf8_next_low;
    unsigned char utf8_next_high;
    std::uint64_t utf8_error_offset;
    bool utf8_sequences_seen;  // a whole sequence of two bytes or more (before any error)
    // The characters above U+007F of the UTF-8 reading in the scored text
    // before any error, and how many of them are of two bytes.
    std::uint32_t utf8_long_characters;
    std::uint32_t utf8_two_byte_characters;
    // The UTF-8 reading of the same bytes, scored while the text is
    // well-formed: its score under each model, the character being decoded,
    // and the last two.
    std::int64_t utf8_scores[letter_model::MODEL_COUNT];
    std::uint32_t utf8_code;
    int utf8_continuations;
    std::uint32_t utf8_previous_code;
    std::uint32_t utf8_two_before_code;
};

// A list of letters: an alphabet, the TRY line of an affix file (the
// letters by their frequency), the letters of a character table. Words
// repeat a letter long before LIST_LENGTH letters ("четырёхугольник", an
// uncommonly long word of letters all different, has 15). The pairs of a
// list are strings that no language makes, and how the readings' models
// weigh them is chance: a wrong page read an affix file's TRY line better
// than its own. Each pair of a list weighs LIST_PAIR_WEIGHT in every
// reading: a little below the decision's floor (detect/decision.h), as it
// is no text, so that a file of little else is not named.
const std::uint32_t LIST_LENGTH = 20;
const std::int64_t LIST_PAIR_WEIGHT = -8 * letter_model::WEIGHT_SCALE;

// The models score the first pairs only: far more than any decision needs
// (the right reading of Russian text gains some 3 nats per pair on the
// others, so a text of that many pairs is ahead by tens of thousands of
// nats), and a bound on the time it takes on a large file: each pair is
// weighed under some sixty pairs of a reading and a language.
const std::uint32_t SCORED_PAIRS_LIMIT = 1u << 14;

void start_evidence(text_evidence* evidence);

// Adds the next `length` bytes of the file. The text ends at the first zero
// byte; after it only whether another byte than zero follows is looked at.
// Returns false once nothing later in the file can change the answer (a
// byte other than zero after a zero byte, a file that starts with a zero
// byte, binary data; each once the first UTF16_SAMPLE_BYTES are in), so that
// the reader may stop.
bool add_text(text_evidence* evidence, const unsigned char* bytes, std::size_t length);

// Ends the file: a UTF-8 sequence still open there is cut short, and a run
// of bytes above 0x7F that it ends is weighed.
void finish_evidence(text_evidence* evidence);

#endif
