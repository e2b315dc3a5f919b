// What one pass over a text gathers for the decision: whether it is
// well-formed UTF-8, whether it holds bytes no text holds, and the score of
// each reading (the three single-byte pages and UTF-8) under the model of
// Russian text.
#ifndef CPCONV_DETECT_EVIDENCE_H
#define CPCONV_DETECT_EVIDENCE_H

#include <cstddef>
#include <cstdint>

#include "detect/letter_model.h"

struct text_evidence {
    bool ended;                  // the first zero byte has been seen: the text ends there
    bool utf8_well_formed;       // every byte so far is part of a well-formed UTF-8 sequence
    unsigned char utf8_tail[4];  // the start of a sequence cut by the end of the last piece
    int utf8_tail_length;
    bool utf8_cut_at_end;           // well-formed but for a sequence that the end of the text cuts
    bool has_high_byte;             // some byte is 0x80 or above
    bool has_control;               // a control byte that text never holds (binary data)
    unsigned char previous_byte;    // the last byte so far (a space before the first)
    unsigned char two_before_byte;  // the byte before it (a space before the first)
    std::uint32_t scored_pairs;     // pairs of bytes with a byte above 0x7F, up to SCORED_PAIRS_LIMIT
    std::int64_t scores[letter_model::READING_COUNT];
    // The UTF-8 reading of the same bytes, scored while the text is
    // well-formed: its score, the character being decoded, and the last two.
    std::int64_t utf8_score;
    std::uint32_t utf8_code;
    int utf8_continuations;
    std::uint32_t utf8_previous_code;
    std::uint32_t utf8_two_before_code;
};

// The model scores the first pairs only: far more than any decision needs
// (the right reading of Russian text gains some 3 nats per pair on the
// others, so a text of that many pairs is ahead by tens of thousands of
// nats), and a bound on the time it takes on a large file (a limit of 1 Mi
// pairs instead cost 8 ms of a 64 MiB run in 1251: 69.5 against 61.1 ms).
const std::uint32_t SCORED_PAIRS_LIMIT = 1u << 16;

void start_evidence(text_evidence* evidence);

// Adds the next `length` bytes of the text. Stops at the first zero byte:
// the text ends there, and later pieces are ignored. Returns false once the
// text has ended.
bool add_text(text_evidence* evidence, const unsigned char* bytes, std::size_t length);

// Ends the text at the end of the file: a sequence still cut there is not
// well-formed.
void finish_evidence(text_evidence* evidence);

#endif
