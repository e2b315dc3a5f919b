/*
 * Turns a detection that named no set into one sentence saying why. explain_unknown picks the
 * wording by result.reason, and many wordings end in tails from closest_text (the best readings
 * and their scores) and utf8_text (where UTF-8 broke). Each tail is either empty or starts with ";
 * ", so callers append it unchecked. The file is not examined again: offsets, scores and readings
 * all come from the detection.
 */
#include "detect/explanation.h"

#include <cstdarg>
#include <cstdio>

namespace {

using namespace letter_model;

// The result is cut at 255 characters, so long sentences are joined as std::string and only short
// pieces pass through here. Arguments must match the pattern's types: a std::string needs c_str().
std::string format(const char* pattern, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// What a rival set that reads the text best makes of it.
std::string rival_text(const reading_score& rival) {
    switch (rival.reading) {
        case READING_KOI8_U:
            return "KOI8-U: Ukrainian letters that KOI8-R does not have";
        case READING_ISO_8859_5:
            return "reads as Cyrillic text in ISO-8859-5, not one of the four";
        case READING_CP737:
        case READING_ISO_8859_7:
            return "reads as Greek text, not one of the four (CP737 or ISO-8859-7)";
        default:
            break;
    }
    // The range depends on the order of the models' enumerators: one inserted between
    // MODEL_CENTRAL and MODEL_GREEK is reported as Central European. Either the model or the page
    // is enough.
    if ((rival.model >= MODEL_CENTRAL && rival.model < MODEL_GREEK) || rival.reading == READING_CP1250 ||
        rival.reading == READING_ISO_8859_2) {
        return "reads as Central European text in a Latin set, not one of the four (CP1250 or ISO-8859-2)";
    }
    return "reads as Western European text in a Latin set, not one of the four (ISO-8859-1/15 or CP1252)";
}

// A score is a total over all pairs in units of 1/WEIGHT_SCALE nat, so both are divided out: -1200
// * WEIGHT_SCALE over 200 pairs prints as -6.0. With no pairs it prints 0.0 instead of dividing by
// zero.
std::string reading_text(const reading_score& reading, std::uint32_t pairs) {
    const double per_pair = pairs > 0 ? static_cast<double>(reading.score) / WEIGHT_SCALE / pairs : 0.0;
    return format("%s as %s (%.1f nats a pair)", reading_name(reading.reading), model_name(reading.model),
                  per_pair);
}

// Which readings came closest and why they were refused.
std::string closest_text(const detection& result) {
    if (result.closest_count == 0) {
        return "";
    }
    const reading_score& best = result.closest[0];
    std::string text = "; closest: " + reading_text(best, result.scored_pairs);
    // The floor is per pair while the score is a total, hence the multiplication: for 100 pairs
    // the total must be under 100 times the floor.
    if (best.score < DECISION_FLOOR * static_cast<std::int64_t>(result.scored_pairs)) {
        text +=
            format(", below the floor of %d nats a pair", static_cast<int>(DECISION_FLOOR / WEIGHT_SCALE));
    }
    if (result.closest_count > 1) {
        const reading_score& next = result.closest[1];
        text += ", then " + reading_text(next, result.scored_pairs);
        const double apart = static_cast<double>(best.score - next.score) / WEIGHT_SCALE;
        // Unlike the floor, the margin applies to whole totals: readings 0.1 nats a pair apart
        // differ by 10 nats after 100 pairs and by 100 after 1000.
        if (best.score - next.score < DECISION_MARGIN) {
            text += format(": %.1f nats apart, %d needed", apart,
                           static_cast<int>(DECISION_MARGIN / WEIGHT_SCALE));
        }
    }
    return text;
}

// Why UTF-8 was refused, where that is not the reason itself.
std::string utf8_text(const detection& result) {
    if (result.utf8 == UTF8_BAD) {
        return "; not UTF-8: a bad sequence at offset " + std::to_string(result.utf8_error_offset);
    }
    if (result.utf8 == UTF8_CUT_SHORT && result.reason != UNKNOWN_UTF8_CUT_SHORT) {
        return "; not UTF-8: the sequence at offset " + std::to_string(result.utf8_error_offset) +
               " is cut short by the end";
    }
    return "";
}

// UTF-8 text with a bad sequence after well-formed characters is first of
// all damaged UTF-8, whatever the single-byte readings make of it.
bool damaged_utf8(const detection& result) {
    // An error alone proves little, as single-byte text soon breaks UTF-8 too: "Пр" in CP1251 is
    // CF F0, and CF needs a byte from 80 to BF next.
    return result.reason == UNKNOWN_UTF8_BAD || (result.utf8 == UTF8_BAD && result.utf8_before_error);
}

}  // namespace

std::string explain_unknown(const detection& result) {
    switch (result.reason) {
        case NOT_UNKNOWN:
            return "";
        case UNKNOWN_BINARY:
            return "binary data, not text: a control byte at offset " + std::to_string(result.offset);
        case UNKNOWN_ZERO_BYTE:
            // Offsets count from 0, so the same number serves as the length: a zero byte at offset
            // 12 has 12 bytes before it.
            return "a zero byte at offset " + std::to_string(result.offset) +
                   ": cpconv would convert only the " + std::to_string(result.offset) + " bytes before it";
        case UNKNOWN_UTF16:
            return result.big_endian ? "UTF-16 (big-endian) text: not one of the four"
                                     : "UTF-16 (little-endian) text: not one of the four";
        case UNKNOWN_ONE_CHARACTER:
            return format("the only byte above 0x7F is 0x%02X, repeated: one character does not tell the set",
                          result.byte);
        case UNKNOWN_UTF8_CUT_SHORT:
            return "UTF-8 whose last character is cut short: the sequence at offset " +
                   std::to_string(result.utf8_error_offset) + " runs past the end" + closest_text(result);
        // This reason and the next two read closest[0] without looking at closest_count, so they
        // need at least one closest reading.
        case UNKNOWN_NO_LETTERS:
            return std::string(
                       "the bytes above 0x7F read as pictures and signs, hardly any as letters, in ") +
                   reading_name(result.closest[0].reading) + ", the reading that fits best" +
                   closest_text(result) + utf8_text(result);
        case UNKNOWN_LETTERS_IN_CELLS:
            return std::string(
                       "the few letters above 0x7F stand alone between tabs, as in a table of characters, "
                       "no words, in ") +
                   reading_name(result.closest[0].reading) + ", the reading that fits best" +
                   closest_text(result) + utf8_text(result);
        case UNKNOWN_RIVAL_SET:
            return rival_text(result.closest[0]) + closest_text(result) + utf8_text(result);
        case UNKNOWN_UTF8_BAD:
        case UNKNOWN_NOT_RUSSIAN:
        case UNKNOWN_TOO_LITTLE_TEXT:
            // Damage outranks the other two reasons here. UNKNOWN_UTF8_BAD always returns at this
            // point; the others go on to the second switch if the text is not damaged UTF-8.
            if (damaged_utf8(result)) {
                return "UTF-8 but for a bad sequence at offset " + std::to_string(result.utf8_error_offset) +
                       ": cpconv refuses it" + closest_text(result);
            }
            break;
    }
    switch (result.reason) {
        case UNKNOWN_NOT_RUSSIAN:
            return "not Russian text, nor text of another language the models know, in any of DOS, KOI8, "
                   "UTF8 "
                   "and CP_1251" +
                   closest_text(result) + utf8_text(result);
        case UNKNOWN_TOO_LITTLE_TEXT:
            return "too little text to tell the set" + closest_text(result) + utf8_text(result);
        default:
            break;
    }
    // A reason added to neither switch ends here with an empty text, the same answer as
    // NOT_UNKNOWN.
    return "";
}
