// The rows of the notice's framed box, laid out for a terminal's width.
#ifndef CPCONV_PLATFORM_POSIX_NOTICE_BOX_LAYOUT_H
#define CPCONV_PLATFORM_POSIX_NOTICE_BOX_LAYOUT_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace box_layout {

struct frame_chars {
    char16_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// The narrowest whole box: the OK button and one blank either side still fit
// in it.
constexpr std::size_t MIN_COLUMNS = 10;

// Whether a whole box fits a terminal of `columns` (0: the width is unknown,
// and any box is drawn).
bool fits(std::size_t columns);

// The box's rows from top to bottom, without line ends: the caption in the
// top edge, the text's lines, the OK button, the bottom edge. Every row has
// the same number of characters and begins and ends with the frame. The box
// is as wide as its content needs, but no wider than `columns` (0: no limit;
// below MIN_COLUMNS counts as MIN_COLUMNS): then the text is wrapped at blanks,
// a word longer than a row is cut, and the caption is cut to the top edge.
// Control characters become blanks, so nothing moves the cursor out of the
// frame. MB_ICONERROR puts an error mark before the text.
std::vector<std::u16string> rows(const std::u16string& caption, const std::u16string& text, UINT type,
                                 const frame_chars& frame, std::size_t columns);

// The notice where no box fits: the caption, the text's lines and the OK
// button each a line of its own, left for the terminal to wrap, with the
// control characters and the error mark as in a box.
std::vector<std::u16string> plain_lines(const std::u16string& caption, const std::u16string& text, UINT type);

}  // namespace box_layout

#endif
