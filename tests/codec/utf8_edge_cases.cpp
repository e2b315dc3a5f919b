#include "tests/codec/utf8_edge_cases.h"

const std::vector<utf8_edge_case>& utf8_edge_cases() {
    static const std::vector<utf8_edge_case> CASES = {
        // The first and last code point of each row of the table of
        // well-formed sequences.
        {"u007f", "\x7F", true, u"\u007F"},
        {"u0080", "\xC2\x80", true, u"\u0080"},
        {"u07ff", "\xDF\xBF", true, u"\u07FF"},
        {"u0800", "\xE0\xA0\x80", true, u"\u0800"},
        {"ud7ff", "\xED\x9F\xBF", true, u"\uD7FF"},
        {"ue000", "\xEE\x80\x80", true, u"\uE000"},
        {"uffff", "\xEF\xBF\xBF", true, u"\uFFFF"},
        {"u10000", "\xF0\x90\x80\x80", true, u"\U00010000"},
        {"u10ffff", "\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},

        // Ordinary characters of each length.
        {"byte_order_mark", "\xEF\xBB\xBF", true, u"\uFEFF"},
        {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8", true, u"\u041F\u0440\u0438"},
        {"em_dash", "\xE2\x80\x94", true, u"\u2014"},
        {"euro", "\xE2\x82\xAC", true, u"\u20AC"},
        {"outside_bmp", "\xF0\x9F\x98\x80", true, u"\U0001F600"},

        // Overlong forms: the lowest, the highest and one between, of each
        // length.
        {"overlong_2_zero", "\xC0\x80", false, u"\uFFFD\uFFFD"},
        {"overlong_2", "\xC0\xAF", false, u"\uFFFD\uFFFD"},
        {"overlong_2_c1", "\xC1\xBF", false, u"\uFFFD\uFFFD"},
        {"overlong_3_zero", "\xE0\x80\x80", false, u"\uFFFD\uFFFD\uFFFD"},
        {"overlong_3", "\xE0\x80\xAF", false, u"\uFFFD\uFFFD\uFFFD"},
        {"overlong_3_high", "\xE0\x9F\xBF", false, u"\uFFFD\uFFFD\uFFFD"},
        {"overlong_4_zero", "\xF0\x80\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong_4", "\xF0\x80\x80\xAF", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong_4_high", "\xF0\x8F\xBF\xBF", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},

        // Surrogates written as three-byte forms.
        {"surrogate_low_end", "\xED\xA0\x80", false, u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate_high_end", "\xED\xBF\xBF", false, u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate_pair_encoded", "\xED\xA0\xBD\xED\xB8\x80", false,
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},

        // Above U+10FFFF, and bytes that never lead.
        {"above_10ffff", "\xF4\x90\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead_f5", "\xF5\x80\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead_f8", "\xF8\x88\x80\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead_fe", "\xFE", false, u"\uFFFD"},
        {"lead_ff", "\xFF", false, u"\uFFFD"},

        // Continuation bytes that no lead byte asks for.
        {"lone_continuation", "\x80", false, u"\uFFFD"},
        {"lone_continuation_bf", "\xBF", false, u"\uFFFD"},
        {"lone_continuations", "\xBF\x80", false, u"\uFFFD\uFFFD"},
        {"continuations_after_char", "\xD0\x9F\x80\x80", false, u"\u041F\uFFFD\uFFFD"},
        {"three_then_continuation", "\xE1\x80\x80\x80", false, u"\u1000\uFFFD"},
        {"four_then_continuation", "\xF1\x80\x80\x80\x80", false, u"\U00040000\uFFFD"},

        // Sequences cut short: a maximal subpart of each length, at the end
        // of the case, before ASCII and before another lead byte.
        {"truncated_2", "\xD0", false, u"\uFFFD"},
        {"truncated_2_c2", "\xC2", false, u"\uFFFD"},
        {"truncated_3", "\xE2\x82", false, u"\uFFFD"},
        {"truncated_3_e1", "\xE1\x80", false, u"\uFFFD"},
        {"truncated_4", "\xF0\x9F\x98", false, u"\uFFFD"},
        {"truncated_4_f1", "\xF1\x80\x80", false, u"\uFFFD"},
        {"truncated_2_mid_text",
         "\xD0"
         "A",
         false,
         u"\uFFFD"
         "A"},
        {"truncated_3_mid_text",
         "\xE2\x82"
         "A",
         false,
         u"\uFFFD"
         "A"},
        {"truncated_4_mid_text",
         "\xF0\x9F\x98"
         "A",
         false,
         u"\uFFFD"
         "A"},
        {"truncated_before_lead", "\xE2\x82\xD0\x9F", false, u"\uFFFD\u041F"},
    };
    return CASES;
}
