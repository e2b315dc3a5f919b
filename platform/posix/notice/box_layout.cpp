#include "platform/posix/notice/box_layout.h"

namespace box_layout {
namespace {

const std::u16string BUTTON = u"[ OK ]";
const std::u16string ERROR_MARK = u"(!) ";
// Blanks between the frame and the text: two, as long as the button still
// fits between them; one in the narrowest boxes.
constexpr std::size_t WIDE_MARGIN = 2;
constexpr std::size_t NARROW_MARGIN = 1;

bool is_control(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

std::vector<std::u16string> lines_of(const std::u16string& text) {
    std::vector<std::u16string> lines(1);
    for (char16_t unit : text) {
        if (unit == u'\n') {
            lines.emplace_back();
        } else {
            lines.back() += is_control(unit) ? u' ' : unit;
        }
    }
    while (lines.size() > 1 && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Breaks one line into pieces of at most `width` characters, at the last
// blank that keeps a piece within the width, or inside a word that alone is
// wider. The blank a line is broken at is dropped.
void wrap_into(const std::u16string& line, std::size_t width, std::vector<std::u16string>& pieces) {
    std::size_t start = 0;
    while (line.size() - start > width) {
        std::size_t cut = line.rfind(u' ', start + width);
        if (cut == std::u16string::npos || cut <= start) {
            pieces.push_back(line.substr(start, width));
            start += width;
            continue;
        }
        pieces.push_back(line.substr(start, cut - start));
        start = cut + 1;
    }
    pieces.push_back(line.substr(start));
}

std::u16string without_controls(const std::u16string& text) {
    std::u16string kept;
    for (char16_t unit : text) {
        kept += is_control(unit) ? u' ' : unit;
    }
    return kept;
}

std::u16string centred(const std::u16string& text, std::size_t width) {
    const std::size_t left = (width - text.size()) / 2;
    return std::u16string(left, u' ') + text + std::u16string(width - text.size() - left, u' ');
}

}  // namespace

bool fits(std::size_t columns) {
    return columns == 0 || columns >= MIN_COLUMNS;
}

std::vector<std::u16string> plain_lines(const std::u16string& caption, const std::u16string& text,
                                        UINT type) {
    std::vector<std::u16string> lines = lines_of(text);
    if (type & MB_ICONERROR) {
        lines.front() = ERROR_MARK + lines.front();
    }
    lines.insert(lines.begin(), without_controls(caption));
    lines.push_back(BUTTON);
    return lines;
}

std::vector<std::u16string> rows(const std::u16string& caption, const std::u16string& text, UINT type,
                                 const frame_chars& frame, std::size_t columns) {
    std::vector<std::u16string> lines = lines_of(text);
    if (type & MB_ICONERROR) {
        lines.front() = ERROR_MARK + lines.front();
    }
    // The inner width, between the two verticals: what the content needs...
    std::size_t inner = caption.size() + 4;
    for (const std::u16string& line : lines) {
        inner = line.size() > inner ? line.size() : inner;
    }
    inner = (BUTTON.size() > inner ? BUTTON.size() : inner) + 2 * WIDE_MARGIN;
    // ... or what the terminal has room for.
    if (columns != 0) {
        const std::size_t room = (columns > MIN_COLUMNS ? columns : MIN_COLUMNS) - 2;
        inner = room < inner ? room : inner;
    }
    const std::size_t margin = inner >= BUTTON.size() + 2 * WIDE_MARGIN ? WIDE_MARGIN : NARROW_MARGIN;

    std::vector<std::u16string> pieces;
    for (const std::u16string& line : lines) {
        wrap_into(line, inner - 2 * margin, pieces);
    }

    // "─ caption ─────": the caption cut where the edge has no room for all of it.
    const std::u16string title =
        frame.horizontal + (u' ' + without_controls(caption.substr(0, inner - 3)) + u' ');
    std::vector<std::u16string> result;
    result.push_back(frame.top_left + title + std::u16string(inner - title.size(), frame.horizontal) +
                     frame.top_right);
    const std::u16string empty = frame.vertical + std::u16string(inner, u' ') + frame.vertical;
    result.push_back(empty);
    for (const std::u16string& piece : pieces) {
        result.push_back(frame.vertical + std::u16string(margin, u' ') + piece +
                         std::u16string(inner - margin - piece.size(), u' ') + frame.vertical);
    }
    result.push_back(empty);
    result.push_back(frame.vertical + centred(BUTTON, inner) + frame.vertical);
    result.push_back(frame.bottom_left + std::u16string(inner, frame.horizontal) + frame.bottom_right);
    return result;
}

}  // namespace box_layout
