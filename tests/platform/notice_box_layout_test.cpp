// The rows of the notice's box: a whole frame at every width, the text's words
// all there and in order, and the box of today where the terminal is wide.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/notice/box_layout.h"

namespace {

// Members are filled by position: four corners (top left, top right, bottom left, bottom right),
// then the horizontal and the vertical line. A changed order here would draw a different frame.
const box_layout::frame_chars LINES = {u'\u250C', u'\u2510', u'\u2514', u'\u2518', u'\u2500', u'\u2502'};
// Twenty characters long; the widths expected in the first two tests follow from that.
const std::u16string COMPLETED = u"Время работы: 47 ms.";

// Encodes each UTF-16 unit by itself, without joining surrogate pairs, so the texts used here must
// stay within the Basic Multilingual Plane.
std::string utf8(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            // Two bytes: U+0412 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x12 = 0x92.
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            // Three bytes: the corner U+250C gives E2 94 8C.
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

// Converting row by row lets the expected boxes be written as ordinary string literals that look
// like the box.
std::vector<std::string> utf8_rows(const std::vector<std::u16string>& rows) {
    std::vector<std::string> out;
    for (const std::u16string& row : rows) {
        out.push_back(utf8(row));
    }
    return out;
}

// Texts that differ only in where their lines break become equal. The price is that a blank lost
// between two words goes unnoticed in this comparison.
std::u16string non_blank(const std::u16string& text) {
    std::u16string kept;
    for (char16_t unit : text) {
        if (unit != u' ' && unit != u'\n') {
            kept += unit;
        }
    }
    return kept;
}

TEST(NoticeBoxLayout, a_wide_terminal_gets_the_box_as_its_content_needs_it) {
    const std::vector<std::string> expected = {
        "┌─ All compleat ─────────┐",  //
        "│                        │",  //
        "│  Время работы: 47 ms.  │",  //
        "│                        │",  //
        "│         [ OK ]         │",  //
        "└────────────────────────┘",
    };
    // 0 means no limit, 26 is exactly the box's own width (20 characters of text, two blanks on
    // each side, two borders), and the larger values show that the box is not stretched.
    for (std::size_t columns : {0, 26, 80, 1000}) {
        EXPECT_EQ(utf8_rows(box_layout::rows(u"All compleat", COMPLETED, 0, LINES, columns)), expected)
            << columns << " columns";
    }
}

TEST(NoticeBoxLayout, twenty_columns_wrap_the_text_inside_a_whole_frame) {
    const std::vector<std::string> expected = {
        "┌─ All compleat ───┐",  //
        "│                  │",  //
        "│  Время работы:   │",  //
        "│  47 ms.          │",  //
        "│                  │",  //
        "│      [ OK ]      │",  //
        "└──────────────────┘",
    };
    // Borders and margins take 6 of the 20 columns and leave 14. The first two words need 13, and
    // adding "47" would need 16, so the line breaks before it.
    EXPECT_EQ(utf8_rows(box_layout::rows(u"All compleat", COMPLETED, 0, LINES, 20)), expected);
}

// Every notice the program shows, and text that needs every way of breaking
// a line (at a blank, inside a word wider than the row, at a line feed), at every width from below the
// narrowest box to wider than any.
TEST(NoticeBoxLayout, every_width_gets_a_whole_frame_with_every_word_in_order) {
    struct notice {
        std::u16string caption, text;
        UINT type;
    };
    const notice NOTICES[] = {
        {u"All compleat", COMPLETED, MB_SYSTEMMODAL},
        {u"ERROR", u"unknow char set\n", MB_ICONERROR},
        {u"ERROR", u"can'nt open file\n", MB_ICONERROR},
        {u"ERROR", u"Convert Error", MB_ICONERROR},
        {u"ERROR", u"Can'nt create file", MB_ICONERROR},
        {u"A caption longer than the narrow boxes",
         u"two\nlines  with  double blanks, a_word_wider_than_rows", 0},
        {u"", u"", 0},
    };
    for (const notice& n : NOTICES) {
        // Wrapping moves and drops blanks only: every other character is
        // there, in order.
        const std::u16string expected_text = non_blank((n.type & MB_ICONERROR ? u"(!)" : u"") + n.text);
        for (std::size_t columns = 0; columns <= 60; ++columns) {
            const std::vector<std::u16string> rows =
                box_layout::rows(n.caption, n.text, n.type, LINES, columns);
            const std::string where =
                utf8(n.caption) + " / " + utf8(n.text) + " at " + std::to_string(columns);
            // ASSERT, because the lines below call front() and index from the end, which needs
            // rows to be there.
            ASSERT_GE(rows.size(), 5u) << where;
            const std::size_t width = rows.front().size();
            if (columns != 0) {
                // Below MIN_COLUMNS the rows keep the narrowest box's width, so the bound is the
                // larger of the two.
                EXPECT_LE(width, columns > box_layout::MIN_COLUMNS ? columns : box_layout::MIN_COLUMNS)
                    << where;
            }
            EXPECT_EQ(rows.front().front(), LINES.top_left) << where;
            EXPECT_EQ(rows.front().back(), LINES.top_right) << where;
            EXPECT_EQ(rows.back(),
                      LINES.bottom_left + std::u16string(width - 2, LINES.horizontal) + LINES.bottom_right)
                << where;
            // The caption starts at index 3, after corner, line and blank. Only its first word is
            // read, and it is compared with a prefix of equal length, so a caption cut short
            // passes too.
            const std::u16string shown_caption = rows.front().substr(3, rows.front().find(u' ', 3) - 3);
            EXPECT_EQ(n.caption.substr(0, shown_caption.size()), shown_caption) << where;
            EXPECT_NE(rows[rows.size() - 2].find(u"[ OK ]"), std::u16string::npos) << where;
            std::u16string inside;
            for (std::size_t r = 1; r + 1 < rows.size(); ++r) {
                EXPECT_EQ(rows[r].size(), width) << where << " row " << r;
                EXPECT_EQ(rows[r].front(), LINES.vertical) << where << " row " << r;
                EXPECT_EQ(rows[r].back(), LINES.vertical) << where << " row " << r;
                // Leaves out the button row, which is no part of the text: of 7 rows, 1 to 4 are
                // collected and 5 is the button.
                if (r + 2 < rows.size()) {
                    inside += rows[r].substr(1, width - 2) + u'\n';
                }
            }
            EXPECT_EQ(non_blank(inside), expected_text) << where;
        }
    }
}

// The second literal is split after \x7F because a hex escape takes every hex digit that follows,
// and the "d" would become part of it.
TEST(NoticeBoxLayout, control_characters_become_blanks_inside_the_frame) {
    // A tab, an escape, DEL and the C1 control U+0098 (1251's byte 0x98)
    // would each move the cursor or start a terminal sequence.
    const std::vector<std::u16string> rows = box_layout::rows(u"cap\ttion",
                                                              u"a\tb\x1B[2Jc\x7F"
                                                              u"d\u0098e",
                                                              0, LINES, 0);
    // Each control character becomes exactly one blank, so the lengths hold: 3 + 8 + 1 = 12 here,
    // and 3 + 12 = 15 below.
    EXPECT_EQ(rows.front().substr(0, 12), u"\u250C\u2500 cap tion ");
    EXPECT_EQ(rows[2].substr(0, 15), u"\u2502  a b [2Jc d e");
}

TEST(NoticeBoxLayout, below_the_narrowest_box_the_notice_is_plain_lines) {
    EXPECT_TRUE(box_layout::fits(0));
    EXPECT_TRUE(box_layout::fits(box_layout::MIN_COLUMNS));
    EXPECT_FALSE(box_layout::fits(box_layout::MIN_COLUMNS - 1));
    EXPECT_FALSE(box_layout::fits(1));
    struct notice {
        std::u16string caption, text;
        UINT type;
        std::vector<std::string> lines;
    };
    // In the last entry the line feed still separates lines while the tab turns into a blank, and
    // the DEL at the end stays as a trailing blank in "c ".
    const notice NOTICES[] = {
        {u"All compleat", COMPLETED, MB_SYSTEMMODAL, {"All compleat", "Время работы: 47 ms.", "[ OK ]"}},
        // The text's own line end closes its last line; no blank line follows.
        {u"ERROR", u"unknow char set\n", MB_ICONERROR, {"ERROR", "(!) unknow char set", "[ OK ]"}},
        {u"cap\x1Btion", u"a\tb\nc\x7F", 0, {"cap tion", "a b", "c ", "[ OK ]"}},
    };
    for (const notice& n : NOTICES) {
        EXPECT_EQ(utf8_rows(box_layout::plain_lines(n.caption, n.text, n.type)), n.lines) << utf8(n.caption);
    }
}

}  // namespace
