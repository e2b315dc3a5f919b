// How cpconv-detect tells the four sets apart.
//
// A text is the bytes of a file up to its first zero byte, as cpconv reads
// it. One pass over it (detect/evidence.cpp) gathers everything the decision
// needs; the file is read whole, in pieces.
//
// 1. Binary data is unknown. A control byte that no text holds (below 0x20
//    except tab, line feed, vertical tab, form feed, carriage return, 1A and
//    1B; or 7F) means the file is not text: UTF-16 (every Cyrillic letter
//    has a byte 04 or a zero), executables, images. One is enough: a text
//    file that holds one is damaged, and naming a set would only invite a
//    conversion of what is not text.
// 2. A text of ASCII only (no byte above 7F; the empty text included) reads
//    the same in all four sets: it is UTF8.
// 3. Each single-byte reading (866, KOI8-R, 1251) is scored under a model of
//    Russian text: the sum over the pairs of neighbouring bytes with a byte
//    above 7F of ln P(second symbol | first symbol) + ln P(case of a letter |
//    case of the two characters before it), where a symbol is a Russian
//    letter with case folded or a class of other characters, with the
//    probabilities counted in fortunes-ru (tools/derive_letter_model.py;
//    tools/generate_detect_tables.py says how the classes the fortunes lack
//    are weighted). Letter pairs tell the pages apart, and case even more:
//    most letters are lowercase, and a lowercase letter before an uppercase
//    one (ln P about -10.5) is what the wrong page makes of almost every
//    word, since the three pages put the cases in different byte ranges;
//    the two characters before keep words in capitals cheap (after two
//    capitals a third is all but certain). Box drawing counts as a picture
//    beside spaces and punctuation, never inside a word, and a piece that
//    reaches a side of its cell (─ ┌ ╗ ├) wants box drawing on that side: a
//    frame's lines end at corners and joints, while the wrong page draws
//    short words as corners in mid-air (KOI8-R's "и в" is 866's "╔ ╫"). Only the first
//    SCORED_PAIRS_LIMIT pairs are scored; that is far more than any decision
//    needs.
// 4. A reading is decided when both hold:
//    - it is MARGIN ahead of the next best reading (the UTF-8 reading
//      included when the text is well-formed UTF-8). The margin is a log
//      likelihood ratio: 5 nats are odds of 150 to 1 under the model. On
//      3000 texts of 16 characters from the fortunes held out of the model
//      (bench/detect/tune.py), no wrong reading comes out ahead at all, and
//      5 nats leave 0.03 % of them unknown; the margin is set for texts of a
//      word or two, where it matters. At 8 characters 4, 5 and 6 nats let
//      the same 0.07 % through wrong (initials such as "Ч.Д"), below 4 the
//      share grows (0.13 % at 3.5, 0.27 % at 3), and 5 keeps a nat above
//      that knee while deciding 0.2 % more than 6 (97.67 % right, against
//      97.43 %). A text too short to show it stays unknown instead of being
//      a coin toss: a lone letter between Latin words is.
//    - its average weight per scored pair is at least FLOOR. Russian text
//      of 16 characters or more averages above -4.7 nats per pair in its own
//      page on the held-out fortunes; text in none of the four (Latin-1,
//      Windows-1252, ISO 8859-5, Greek, random bytes) averages below -6.2 in
//      every page. FLOOR sits between them, at -6: such a text is unknown,
//      not the least bad of three wrong readings.
// 5. Well-formed UTF-8 is UTF8, unless a single-byte reading is decided by
//    step 4, ahead of the UTF-8 reading too, whose characters are scored by
//    the same model. Whole Russian texts in the single-byte pages are almost never
//    well-formed UTF-8 (a lowercase 866 letter р..я opens a sequence of
//    three, KOI8-R's lowercase letters open sequences of two that box
//    drawing must follow), but a few words can be: "рак сал" in 866 is. A
//    real UTF-8 text, on the other hand, reads as no Russian in any page:
//    every Cyrillic letter becomes a lead byte and a mark or box piece.
// 6. Otherwise the decided reading is the answer, and without one the text
//    is unknown: too little text when the best reading is Russian enough
//    but not far enough ahead, not Russian when it is below FLOOR, and cut
//    short when it is well-formed UTF-8 but for a last character that the
//    end of the text cuts (a file cut by a copy; cpconv refuses it too).
#include "detect/decision.h"

#include <cstdint>

namespace {

using letter_model::READING_COUNT;
using letter_model::WEIGHT_SCALE;

const std::int64_t MARGIN = 5 * WEIGHT_SCALE;
const std::int64_t FLOOR = -6 * WEIGHT_SCALE;

const detected_set SET_OF_READING[READING_COUNT] = {DETECTED_DOS, DETECTED_KOI8, DETECTED_CP_1251};

// The decided single-byte reading, or DETECTED_UNKNOWN with the reason.
// `rival` is the score of the UTF-8 reading when the text is well-formed
// UTF-8, else INT64_MIN.
detection decided_reading(const text_evidence& evidence, std::int64_t rival) {
    int best = 0;
    for (int reading = 1; reading < READING_COUNT; ++reading) {
        if (evidence.scores[reading] > evidence.scores[best]) {
            best = reading;
        }
    }
    std::int64_t second = rival;
    for (int reading = 0; reading < READING_COUNT; ++reading) {
        if (reading != best && evidence.scores[reading] > second) {
            second = evidence.scores[reading];
        }
    }
    if (evidence.scores[best] < FLOOR * static_cast<std::int64_t>(evidence.scored_pairs)) {
        return {DETECTED_UNKNOWN, UNKNOWN_NOT_RUSSIAN};
    }
    if (evidence.scores[best] - second < MARGIN) {
        return {DETECTED_UNKNOWN, UNKNOWN_TOO_LITTLE_TEXT};
    }
    return {SET_OF_READING[best], NOT_UNKNOWN};
}

}  // namespace

detection decide(const text_evidence& evidence) {
    if (evidence.has_control) {
        return {DETECTED_UNKNOWN, UNKNOWN_BINARY};
    }
    if (!evidence.has_high_byte) {
        return {DETECTED_UTF8, NOT_UNKNOWN};
    }
    const detection single_byte =
        decided_reading(evidence, evidence.utf8_well_formed ? evidence.utf8_score : INT64_MIN);
    if (single_byte.set == DETECTED_UNKNOWN && evidence.utf8_well_formed) {
        return {DETECTED_UTF8, NOT_UNKNOWN};
    }
    if (single_byte.set == DETECTED_UNKNOWN && evidence.utf8_cut_at_end) {
        return {DETECTED_UNKNOWN, UNKNOWN_UTF8_CUT_SHORT};
    }
    return single_byte;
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
