// The evidence pass over a text given in pieces: the answer must not depend
// on where the pieces end, and the word-wide check of binary bytes must agree
// with a plain byte-by-byte rule in every lane.
#include <gtest/gtest.h>

#include <string>

#include "detect/decision.h"
#include "detect/evidence.h"

namespace {

text_evidence evidence_of(const std::string& text, std::size_t piece) {
    text_evidence evidence;
    start_evidence(&evidence);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::size_t length = text.size() - at < piece ? text.size() - at : piece;
        if (!add_text(&evidence, bytes + at, length)) {
            break;
        }
    }
    finish_evidence(&evidence);
    return evidence;
}

// UTF-8 sequences of every length, some cut, some ill-formed, at different
// offsets; "Привет" in 1251 and KOI8-R for the single-byte readings.
const char* const TEXTS[] = {
    ("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! \xE2\x80\x94 "
     "\xF0\x9F\x98\x80 ok"),
    "ab\xE2\x80",              // cut at the end of the text
    "\xE0\x80\xAF and more",   // overlong
    "\xED\xA0\x80 surrogate",  // an encoded surrogate
    "\xF4\x90\x80\x80 beyond U+10FFFF",
    "tail \xC3",
    "\x80 lone continuation",
    "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xCA\xE0\xEA \xE4\xE5\xEB\xE0?",
    "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2! \xEB\xC1\xCB \xC4\xC5\xCC\xC1?",
    // A list of letters (the 1251 alphabet), weighed once its run ends.
    ("TRY \xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5"
     "\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF\n\xEB\xE8\xF1\xF2"),
};

TEST(Evidence, TheSameWhereverThePiecesEnd) {
    for (const char* text : TEXTS) {
        const std::string whole(text);
        const text_evidence reference = evidence_of(whole, whole.size());
        for (std::size_t piece = 1; piece < whole.size(); ++piece) {
            SCOPED_TRACE(testing::Message() << "text \"" << whole << "\", pieces of " << piece);
            const text_evidence split = evidence_of(whole, piece);
            EXPECT_EQ(split.utf8_well_formed, reference.utf8_well_formed);
            EXPECT_EQ(split.has_high_byte, reference.has_high_byte);
            EXPECT_EQ(split.scored_pairs, reference.scored_pairs);
            for (int reading = 0; reading < letter_model::READING_COUNT; ++reading) {
                for (int model = 0; model < letter_model::MODEL_COUNT; ++model) {
                    EXPECT_EQ(split.scores[reading][model], reference.scores[reading][model]);
                }
            }
            if (reference.utf8_well_formed) {
                for (int model = 0; model < letter_model::MODEL_COUNT; ++model) {
                    EXPECT_EQ(split.utf8_scores[model], reference.utf8_scores[model]);
                }
            }
            EXPECT_EQ(split.utf8, reference.utf8);
            EXPECT_EQ(split.utf8_error_offset, reference.utf8_error_offset);
            EXPECT_EQ(decide(split).set, decide(reference).set);
            EXPECT_EQ(decide(split).reason, decide(reference).reason);
        }
    }
}

// Found by the fuzz target: read in pieces, the reader stopped at the byte
// after the first zero byte, before the bytes that tell UTF-16 were in, and
// the reason was the zero byte where the whole file gives UTF-16.
TEST(Evidence, TheReasonAfterAZeroByteWhereverThePiecesEnd) {
    const std::string text("\n\0\n\0", 4);
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        const detection result = decide(evidence_of(text, piece));
        EXPECT_EQ(result.reason, UNKNOWN_UTF16) << piece;
    }
}

TEST(Evidence, WellFormedUtf8AsAReferenceSeesIt) {
    const struct {
        const char* text;
        bool well_formed;
    } cases[] = {
        {"", true},
        {"\xD0\x9F\xD1\x80", true},
        {"\xEF\xBB\xBF", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC0\xAF", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\xD0", false},
        {"\xE2\x80", false},
        {"\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(evidence_of(c.text, 64).utf8_well_formed, c.well_formed);
    }
}

// The rule as the decision states it, written out byte by byte.
bool binary_reference(unsigned b) {
    if (b == 0x7F) {
        return true;
    }
    if (b >= 0x20) {
        return false;
    }
    return !(b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r' || b == 0x1A || b == 0x1B);
}

TEST(Evidence, BinaryBytesInEveryLane) {
    for (unsigned value = 1; value < 256; ++value) {
        for (std::size_t offset = 0; offset < 24; ++offset) {
            std::string text(24, 'a');
            text[offset] = static_cast<char>(value);
            // Neighbours that a borrow or carry between lanes would disturb.
            if (offset > 0) {
                text[offset - 1] = '\x20';
            }
            if (offset + 1 < text.size()) {
                text[offset + 1] = '\x80';
            }
            SCOPED_TRACE(testing::Message() << "byte " << value << " at " << offset);
            EXPECT_EQ(evidence_of(text, text.size()).has_control, binary_reference(value));
        }
    }
}

TEST(Evidence, TheTextEndsAtItsFirstZeroByte) {
    const std::string text("\xCF\xF0\xE8\xE2\xE5\xF2\0\x01\x02\xC0\xAF", 11);
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        const text_evidence evidence = evidence_of(text, piece);
        EXPECT_FALSE(evidence.has_control) << piece;
        EXPECT_FALSE(evidence.utf8_well_formed) << piece;
        EXPECT_EQ(evidence.scored_pairs, 6u) << piece;
        EXPECT_EQ(evidence.text_length, 6u) << piece;
        EXPECT_TRUE(evidence.data_after_zero) << piece;
        const detection result = decide(evidence);
        EXPECT_EQ(result.reason, UNKNOWN_ZERO_BYTE) << piece;
        EXPECT_EQ(result.offset, 6u) << piece;
    }
}

// Zero bytes at the end only lose nothing: the text before them is decided
// as without them, however the pieces fall.
TEST(Evidence, ZeroBytesAtTheEndOnly) {
    const std::string text =
        std::string("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xCA\xE0\xEA \xE4\xE5\xEB\xE0?") +
        std::string(64, '\0');
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        const text_evidence evidence = evidence_of(text, piece);
        EXPECT_FALSE(evidence.data_after_zero) << piece;
        EXPECT_EQ(decide(evidence).set, DETECTED_CP_1251) << piece;
    }
}

// The reader may stop once nothing later can change the answer, and only
// then: at a byte other than zero after a zero byte, and for a file that
// starts with a zero byte (/dev/zero), once the bytes that tell UTF-16 are
// in. Zero bytes after text must be read to the end.
TEST(Evidence, StopsReadingOnlyWhereTheAnswerIsSettled) {
    const unsigned char zeros[1024] = {};
    text_evidence evidence;
    start_evidence(&evidence);
    int pieces = 0;
    while (add_text(&evidence, zeros, sizeof zeros)) {
        ASSERT_LT(++pieces, 100);
    }
    EXPECT_EQ(evidence.offset, UTF16_SAMPLE_BYTES);
    finish_evidence(&evidence);
    EXPECT_EQ(decide(evidence).reason, UNKNOWN_ZERO_BYTE);
    EXPECT_EQ(decide(evidence).offset, 0u);

    const unsigned char text[] = {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0};
    start_evidence(&evidence);
    EXPECT_TRUE(add_text(&evidence, text, sizeof text));
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(add_text(&evidence, zeros, sizeof zeros));
    }
    const unsigned char more = 'x';
    EXPECT_FALSE(add_text(&evidence, &more, 1));
    finish_evidence(&evidence);
    EXPECT_EQ(decide(evidence).reason, UNKNOWN_ZERO_BYTE);
    EXPECT_EQ(decide(evidence).offset, 6u);
}

// Where UTF-8 goes bad, and whether it is bad or only cut short by the end,
// does not depend on where the pieces end: a start that no later byte can
// complete (E0 80, E3 D8) is bad at once, not cut short.
TEST(Evidence, BadOrCutShortWhereverThePiecesEnd) {
    const struct {
        std::string text;
        utf8_state state;
        std::uint64_t offset;
    } cases[] = {
        {"\xD0\xBF\xD1\x80\xD0\xB8 \xE0\x80", UTF8_BAD, 7},
        {"\xE3\xD8", UTF8_BAD, 0},
        {"ab\xE2\x80", UTF8_CUT_SHORT, 2},
        {"ok \xF0\x9F\x98", UTF8_CUT_SHORT, 3},
        {"ok \xF0\x8F\x98", UTF8_BAD, 3},
        {"ok \xED\xA0", UTF8_BAD, 3},
        {"\xD0\xBF\xC0\xAF", UTF8_BAD, 2},
        {"\xD0\xBF\xD1\x80", UTF8_WELL_FORMED, 0},
    };
    for (const auto& c : cases) {
        for (std::size_t piece = 1; piece <= c.text.size(); ++piece) {
            SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\", pieces of " << piece);
            const text_evidence evidence = evidence_of(c.text, piece);
            EXPECT_EQ(evidence.utf8, c.state);
            if (c.state != UTF8_WELL_FORMED) {
                EXPECT_EQ(evidence.utf8_error_offset, c.offset);
            }
        }
    }
}

}  // namespace
