// How cpconv-detect tells the four sets apart.
//
// A file's text is its bytes up to the first zero byte, as cpconv reads it.
// One pass over the file (detect/evidence.cpp) gathers everything the
// decision needs; the file is read whole, in pieces, unless something early
// settles the answer.
//
// 1. UTF-16 is unknown: a file with a zero or control byte (every character
//    of UTF-16 text has a byte 00 or, for Cyrillic, 04) that starts with a
//    byte-order mark (FF FE, FE FF), or whose first 4 KiB hold 00 or 04 in
//    at least three bytes of four at the odd offsets and at most one of four
//    at the even ones (or the other way round: big-endian).
// 2. Binary data is unknown. A control byte that no text holds (below 0x20
//    except tab, line feed, vertical tab, form feed, carriage return, 1A and
//    1B; or 7F) means the file is not text. One is enough: a text file that
//    holds one is damaged, and naming a set would only invite a conversion
//    of what is not text.
// 3. A zero byte with anything but zero bytes after it is unknown: cpconv
//    would convert the text before it and silently drop the rest. Zero bytes
//    at the end only (cpconv's own outputs end with one, old files are
//    padded) lose nothing, and the text before them is decided as any
//    other; but a file that starts with a zero byte has no text to convert
//    and is unknown too, /dev/zero and sparse files among them.
// 4. A text of ASCII only (no byte above 7F; the empty text included) reads
//    the same in all four sets: it is UTF8.
// 5. A text that is well-formed UTF-8, with two characters of two bytes or
//    eight of any length, for at least half its length and then holds a bad
//    sequence is damaged UTF-8, and unknown: no single-byte text runs that
//    long as UTF-8 by chance ("рак сал" in 866 is a few words, of three
//    bytes each).
// 6. A text whose bytes above 7F are one byte value repeated is unknown:
//    every copy weighs the readings alike, so that a slight preference of
//    the models for one reading of the byte would grow into any margin.
// 7. Each single-byte reading (the three sets of cpconv, and the rival sets
//    KOI8-U, ISO-8859-5, CP1252, ISO-8859-15, CP1250, ISO-8859-2, CP737,
//    ISO-8859-7) and the UTF-8 reading while the text is well-formed, is
//    scored under each language model (Russian, Ukrainian, Belarusian,
//    Bulgarian, Serbian, Macedonian, Western European, Central European,
//    Greek): the sum over the pairs of neighbouring characters with a byte
//    above 7F of ln P(second symbol | first symbol) + ln P(case of a letter
//    | case of the two characters before it), where a symbol is a letter
//    with case folded or a class of other characters, counted in fortunes-ru
//    for Russian and in manual pages and iso-codes' catalogues for the
//    others (tools/derive_letter_model.py, tools/derive_language_models.py;
//    tools/generate_detect_tables.py says how the classes the texts lack are
//    weighted). A reading's score is that of the language that explains it
//    best. In the UTF-8 reading the noncharacters and the characters of the
//    planes where none is assigned are what no text holds, like the bytes a
//    page leaves undefined ("ёлка" in 866 is well-formed UTF-8 of U+6BAA0).
//    Letter pairs tell the pages apart, and case even more: most
//    letters are lowercase, and a lowercase letter before an uppercase one
//    (ln P about -10.5) is what the wrong page makes of almost every word.
//    Box drawing counts as a picture beside spaces and punctuation, never
//    inside a word, and a piece that reaches a side of its cell (─ ┌ ╗ ├)
//    wants box drawing on that side. A list of letters (LIST_LENGTH bytes
//    above 7F in a row, none repeated: an alphabet, an affix file's TRY
//    line) is no word of any language, and its pairs weigh a little below
//    FLOOR in every reading. Only the first SCORED_PAIRS_LIMIT pairs
//    are scored; that is far more than any decision needs.
// 8. Well-formed UTF-8 is UTF8, unless one of cpconv's single-byte readings
//    is decided by step 9, ahead of the UTF-8 reading too: whole Russian
//    texts in the single-byte pages are almost never well-formed UTF-8, but
//    a few words can be ("рак сал" in 866 is).
// 9. Otherwise the best reading decides. One of cpconv's sets is named when
//    its average weight per scored pair is at least FLOOR (-7 nats: Russian
//    of 16 characters averages above -4.7 in its own page; word lists and
//    hyphenation patterns, whose digits and line feeds sit between letters,
//    near -6; strings of letters that are no words, as the TRY line of an
//    affix file, below -7 in every page), at least one of five of its bytes above 7F
//    are letters (a reading that makes them pictures and signs, "кБ" of 866
//    as KOI8-R box drawing beside digits, or the Latin capitals of a
//    character table as 866 blocks, is no Cyrillic text, however cheap
//    pictures beside spaces are), at most half of its letters stand alone
//    beside a tab unless it has CELL_LETTERS_ENOUGH letters (a Latin
//    character table's accented letters, between its codes and their
//    names, read in 1251 or KOI8-R as Cyrillic letters alone, which the
//    models price like "и" in a sentence: a few of them tell nothing), and
//    it is MARGIN ahead of every other reading, the rivals included
//    (KOI8-U only where it reads the text
//    otherwise than KOI8-R, by its Ukrainian letters, and weighed against
//    KOI8-R under the same language: koi8_u_rival). The margin is a log
//    likelihood ratio: 5 nats are odds of 150 to 1 (bench/detect/tune.py).
//    A rival set that reads best makes the text unknown with its name:
//    Western European text in CP1252 is not Russian in 866, however little
//    of it there is. Below the floor the text is no language the models
//    know; too close to the next reading, too little text; well-formed UTF-8
//    but for a last character the end cuts, cut short (cpconv refuses it
//    too).
#include "detect/decision.h"

namespace {

using namespace letter_model;

const std::int64_t MARGIN = DECISION_MARGIN;
const std::int64_t FLOOR = DECISION_FLOOR;
// At least one byte above 0x7F in LETTER_SHARE must read as a letter.
const std::uint64_t LETTER_SHARE = 5;
// More than one letter in CELL_SHARE alone in a table's cells, and fewer
// than CELL_LETTERS_ENOUGH letters in all, are no evidence of a set.
const std::uint64_t CELL_SHARE = 2;
const std::uint64_t CELL_LETTERS_ENOUGH = 16;

const detected_set SET_OF_READING[NAMED_READING_COUNT] = {DETECTED_DOS, DETECTED_KOI8, DETECTED_CP_1251};

// The best model of a reading.
reading_score best_of(const std::int64_t* scores, int reading) {
    const int first = reading < READING_COUNT ? FIRST_MODEL[reading] : 0;
    const int end = reading < READING_COUNT ? END_MODEL[reading] : MODEL_COUNT;
    reading_score best = {reading, first, scores[first]};
    for (int model = first + 1; model < end; ++model) {
        if (scores[model] > best.score) {
            best.model = model;
            best.score = scores[model];
        }
    }
    return best;
}

bool utf16_pattern(const text_evidence& evidence, int high_side) {
    const std::uint32_t units = evidence.sample_bytes / 2;
    return units >= 2 && 4 * evidence.high_units[high_side] >= 3 * units &&
           4 * evidence.high_units[1 - high_side] <= units;
}

// Whether the file is UTF-16, and its byte order.
bool is_utf16(const text_evidence& evidence, bool* big_endian) {
    if (evidence.text_length == evidence.offset && !evidence.has_control) {
        return false;
    }
    if (evidence.sample_bytes >= 2) {
        const unsigned char first = evidence.first_bytes[0];
        const unsigned char second = evidence.first_bytes[1];
        if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
            *big_endian = first == 0xFE;
            return true;
        }
    }
    if (utf16_pattern(evidence, 1)) {
        *big_endian = false;
        return true;
    }
    if (utf16_pattern(evidence, 0)) {
        *big_endian = true;
        return true;
    }
    return false;
}

// Whether the text before its first bad UTF-8 sequence reads as UTF-8: two
// characters of two bytes (every Cyrillic letter is one; the single-byte
// pages rarely make a pair that is one), or eight of any length.
bool looks_like_utf8(const text_evidence& evidence) {
    return evidence.utf8_two_byte_characters >= 2 || evidence.utf8_long_characters >= 8;
}

detection unknown(unknown_reason reason) {
    detection result = {};
    result.set = DETECTED_UNKNOWN;
    result.reason = reason;
    return result;
}

// KOI8-U reads the text otherwise than KOI8-R only in the bytes where it has
// Ukrainian letters and KOI8-R box drawing; the two are weighed under the
// same language, so that what tells them apart is those bytes alone, not
// how Russian or Ukrainian the rest is: KOI8-U scores the best KOI8-R score
// plus the most any language gains by reading the bytes as letters. False
// when no language gains (the text is KOI8-R, or the same bytes in both), or
// when none of the bytes stands inside a word and KOI8-U under its best
// language is no better than KOI8-R under its own: a lone "і" is a Ukrainian
// word, but KOI8-R's own table of its box drawing puts them alone between
// spaces too, among Russian words.
bool koi8_u_rival(const text_evidence& evidence, reading_score* rival) {
    const std::int64_t* koi8_u = evidence.scores[READING_KOI8_U];
    const std::int64_t* koi8_r = evidence.scores[READING_KOI8];
    int gaining = FIRST_MODEL[READING_KOI8_U];
    for (int model = gaining + 1; model < END_MODEL[READING_KOI8_U]; ++model) {
        if (koi8_u[model] - koi8_r[model] > koi8_u[gaining] - koi8_r[gaining]) {
            gaining = model;
        }
    }
    const std::int64_t gain = koi8_u[gaining] - koi8_r[gaining];
    rival->model = gaining;
    const bool better_alone = best_of(koi8_u, READING_KOI8_U).score > best_of(koi8_r, READING_KOI8).score;
    rival->score = best_of(koi8_r, READING_KOI8).score + gain;
    return gain > 0 && (evidence.koi8_u_letters_in_words > 0 || better_alone);
}

// The readings in order of their scores, best first: the single-byte ones,
// and UTF-8 while the text is well-formed. KOI8-U is left out where it
// reads the text as KOI8-R does.
int ranked_readings(const text_evidence& evidence, reading_score* ranked) {
    int count = 0;
    for (int reading = 0; reading < READING_COUNT; ++reading) {
        ranked[count] = best_of(evidence.scores[reading], reading);
        if (reading == READING_KOI8_U && !koi8_u_rival(evidence, &ranked[count])) {
            continue;
        }
        ++count;
    }
    if (evidence.utf8 == UTF8_WELL_FORMED) {
        ranked[count] = best_of(evidence.utf8_scores, READING_UTF8);
        ++count;
    }
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && ranked[j].score > ranked[j - 1].score; --j) {
            const reading_score moved = ranked[j];
            ranked[j] = ranked[j - 1];
            ranked[j - 1] = moved;
        }
    }
    return count;
}

// Whether the reading's letters stand mostly alone in the cells of a table
// (a tab beside them, no letter on either side), too few to tell anything:
// a character table's accented letters between its codes and their names.
// The Cyrillic models price a lone letter as a word's start times a word's
// end, as for "и" or "в" in a sentence, so that such a table reads as well
// in a Cyrillic page as Cyrillic text does.
bool letters_in_cells(const text_evidence& evidence, int reading) {
    const std::uint64_t letters = evidence.letters[reading];
    return CELL_SHARE * evidence.cell_letters[reading] > letters && letters < CELL_LETTERS_ENOUGH;
}

// The decision of step 8 over the ranked readings.
detection decide_by_score(const text_evidence& evidence) {
    reading_score ranked[READING_COUNT + 1];
    const int count = ranked_readings(evidence, ranked);
    const reading_score& top = ranked[0];
    const std::int64_t floor = FLOOR * static_cast<std::int64_t>(evidence.scored_pairs);
    const bool well_formed = evidence.utf8 == UTF8_WELL_FORMED;
    detection result = unknown(UNKNOWN_TOO_LITTLE_TEXT);
    const bool lettered =
        top.reading < NAMED_READING_COUNT && LETTER_SHARE * evidence.letters[top.reading] >=
                                                 static_cast<std::uint64_t>(evidence.scored_high_bytes);
    const bool in_cells = top.reading < NAMED_READING_COUNT && letters_in_cells(evidence, top.reading);
    if (lettered && !in_cells && top.score >= floor && top.score - ranked[1].score >= MARGIN) {
        result.set = SET_OF_READING[top.reading];
        result.reason = NOT_UNKNOWN;
    } else if (well_formed) {
        result.set = DETECTED_UTF8;
        result.reason = NOT_UNKNOWN;
    } else if (evidence.utf8 == UTF8_CUT_SHORT && looks_like_utf8(evidence)) {
        result.reason = UNKNOWN_UTF8_CUT_SHORT;
    } else if (top.score < floor) {
        result.reason = UNKNOWN_NOT_RUSSIAN;
    } else if (top.reading < NAMED_READING_COUNT && !lettered) {
        result.reason = UNKNOWN_NO_LETTERS;
    } else if (in_cells) {
        result.reason = UNKNOWN_LETTERS_IN_CELLS;
    } else if (top.reading >= NAMED_READING_COUNT && top.reading != READING_UTF8) {
        result.reason = UNKNOWN_RIVAL_SET;
    } else if (evidence.utf8 == UTF8_CUT_SHORT) {
        result.reason = UNKNOWN_UTF8_CUT_SHORT;
    }
    // The closest readings: the best, and after a rival set the best of
    // cpconv's own, else the next.
    result.closest_count = count < CLOSEST_COUNT ? count : CLOSEST_COUNT;
    result.closest[0] = top;
    int next = 1;
    if (top.reading >= NAMED_READING_COUNT && top.reading != READING_UTF8) {
        while (next < count - 1 && ranked[next].reading >= NAMED_READING_COUNT &&
               ranked[next].reading != READING_UTF8) {
            ++next;
        }
    }
    if (count > 1) {
        result.closest[1] = ranked[next];
    }
    return result;
}

}  // namespace

detection decide(const text_evidence& evidence) {
    detection result;
    bool big_endian = false;
    if (is_utf16(evidence, &big_endian)) {
        result = unknown(UNKNOWN_UTF16);
        result.big_endian = big_endian;
    } else if (evidence.has_control) {
        result = unknown(UNKNOWN_BINARY);
        result.offset = evidence.control_offset;
    } else if (evidence.text_length < evidence.offset &&
               (evidence.data_after_zero || evidence.text_length == 0)) {
        result = unknown(UNKNOWN_ZERO_BYTE);
        result.offset = evidence.text_length;
    } else if (!evidence.has_high_byte) {
        result = unknown(NOT_UNKNOWN);
        result.set = DETECTED_UTF8;
    } else if (evidence.utf8 == UTF8_BAD && looks_like_utf8(evidence) &&
               2 * evidence.utf8_error_offset >= evidence.text_length) {
        result = unknown(UNKNOWN_UTF8_BAD);
    } else if (!evidence.high_bytes_vary && evidence.scored_high_bytes > 1) {
        result = unknown(UNKNOWN_ONE_CHARACTER);
        result.byte = evidence.first_high_byte;
    } else {
        result = decide_by_score(evidence);
    }
    result.scored_pairs = evidence.scored_pairs;
    result.utf8 = evidence.utf8;
    result.utf8_error_offset = evidence.utf8_error_offset;
    result.utf8_before_error = looks_like_utf8(evidence);
    return result;
}

const char* detected_set_name(detected_set set) {
    switch (set) {
        case DETECTED_DOS:
            return "DOS";
        case DETECTED_KOI8:
            return "KOI8";
        case DETECTED_UTF8:
            return "UTF8";
        case DETECTED_CP_1251:
            return "CP_1251";
        case DETECTED_UNKNOWN:
            break;
    }
    return "unknown";
}

const char* reading_name(int reading) {
    static const char* const NAMES[READING_COUNT + 1] = {"DOS",        "KOI8",   "CP_1251",     "KOI8-U",
                                                         "ISO-8859-5", "CP1252", "ISO-8859-15", "CP1250",
                                                         "ISO-8859-2", "CP737",  "ISO-8859-7",  "UTF8"};
    return reading >= 0 && reading <= READING_COUNT ? NAMES[reading] : "";
}

const char* model_name(int model) {
    static const char* const NAMES[MODEL_COUNT] = {"Russian",
                                                   "Ukrainian",
                                                   "Belarusian",
                                                   "Bulgarian",
                                                   "Serbian",
                                                   "Macedonian",
                                                   "German",
                                                   "French",
                                                   "Spanish",
                                                   "Italian",
                                                   "Dutch or Nordic",
                                                   "Polish",
                                                   "Czech or Slovak",
                                                   "Hungarian",
                                                   "Romanian, Slovene or Croatian",
                                                   "Greek"};
    return model >= 0 && model < MODEL_COUNT ? NAMES[model] : "";
}
