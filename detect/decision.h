// Which of the four sets a text is in, from the evidence of one pass over it.
#ifndef CPCONV_DETECT_DECISION_H
#define CPCONV_DETECT_DECISION_H

#include <cstdint>

#include "detect/evidence.h"

enum detected_set { DETECTED_DOS, DETECTED_KOI8, DETECTED_UTF8, DETECTED_CP_1251, DETECTED_UNKNOWN };

// Why a text is DETECTED_UNKNOWN; NOT_UNKNOWN for a named set.
enum unknown_reason {
    NOT_UNKNOWN,
    UNKNOWN_BINARY,           // a control byte no text holds, at `offset`
    UNKNOWN_TOO_LITTLE_TEXT,  // the best reading is not far enough ahead of the next
    UNKNOWN_NOT_RUSSIAN,      // no reading explains the text well enough
    UNKNOWN_UTF8_CUT_SHORT,   // well-formed UTF-8 up to a last character that is cut short
    UNKNOWN_ZERO_BYTE,        // a zero byte at `offset` with other bytes after it
    UNKNOWN_UTF16,            // UTF-16 text, its byte order in `big_endian`
    UNKNOWN_RIVAL_SET,        // reads best in a set that is none of the four: `rival_reading`
    UNKNOWN_ONE_CHARACTER,    // one byte value above 0x7F, maybe repeated, is all the evidence
    UNKNOWN_UTF8_BAD,         // well-formed UTF-8 for at least half the text, then a bad sequence
    UNKNOWN_NO_LETTERS,       // the best reading makes too few of the bytes above 0x7F letters
    UNKNOWN_LETTERS_IN_CELLS  // the best reading's few letters stand alone in a table's cells
};

// A reading of the text: a single-byte page (letter_model::READING_*) or
// UTF-8, with the language that explains it best and its score.
const int READING_UTF8 = letter_model::READING_COUNT;
struct reading_score {
    int reading;
    int model;
    std::int64_t score;
};

const int CLOSEST_COUNT = 2;

struct detection {
    detected_set set;
    unknown_reason reason;
    std::uint64_t offset;  // of the zero byte, or the control byte
    bool big_endian;       // of UTF-16
    unsigned char byte;    // the one byte value of UNKNOWN_ONE_CHARACTER
    // The readings that came closest, best first (as many as were scored),
    // and the pairs scored.
    int closest_count;
    reading_score closest[CLOSEST_COUNT];
    std::uint32_t scored_pairs;
    // Why UTF-8 was refused where it was: the state and the offset of the
    // first bad or cut sequence.
    utf8_state utf8;
    std::uint64_t utf8_error_offset;
    bool utf8_before_error;  // well-formed characters above U+007F come before it
};

detection decide(const text_evidence& evidence);

// The name cpconv takes for the set ("DOS", "KOI8", "UTF8", "CP_1251"), or
// "unknown", a name cpconv refuses.
const char* detected_set_name(detected_set set);

// The name of a reading: a set's name as cpconv takes it for the four,
// the usual name of a rival set ("KOI8-U", "ISO-8859-5", ...).
const char* reading_name(int reading);

// The language of a model, in English ("Russian", "Western European", ...).
const char* model_name(int model);

// The decision's thresholds, in weights of letter_model::WEIGHT_SCALE.
const std::int64_t DECISION_MARGIN = 5 * letter_model::WEIGHT_SCALE;
const std::int64_t DECISION_FLOOR = -7 * letter_model::WEIGHT_SCALE;

#endif
