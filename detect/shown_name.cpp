#include "detect/shown_name.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

// What one character of a name asks of its quoting.
enum character_kind {
    PLAIN,          // means nothing to a shell anywhere in a name
    PLAIN_IN_WORD,  // means nothing to a shell here, but would in double quotes
    QUOTED,         // means something to a shell: the name is quoted
    QUOTED_ALIKE,   // quoted, and reads the same in '...' and "...": a space, a first #
    SINGLE_QUOTE,   // '
    ESCAPED         // a control character or a byte that is not text: $'\ooo'
};

character_kind ascii_kind(unsigned char c, bool first, bool alone) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return PLAIN;
    }
    switch (c) {
        case '%':
        case '+':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case '@':
        case ']':
        case '_':
            return PLAIN;
        case '{':
        case '}':
            // Braces alone are a shell's group.
            return alone ? QUOTED_ALIKE : PLAIN_IN_WORD;
        case '#':
        case '~':
            // A comment or a home directory only at the start of a word.
            return first ? QUOTED_ALIKE : PLAIN_IN_WORD;
        case ' ':
            return QUOTED_ALIKE;
        case '\'':
            return SINGLE_QUOTE;
        case '!':
        case '"':
        case '$':
        case '&':
        case '(':
        case ')':
        case '*':
        case ';':
        case '<':
        case '=':
        case '>':
        case '?':
        case '[':
        case '\\':
        case '^':
        case '`':
        case '|':
            return QUOTED;
        default:
            return ESCAPED;  // the controls and 7F
    }
}

// One character of the name: its bytes and what it asks.
struct name_character {
    std::size_t length;
    character_kind kind;
};

// The character at `at`, by the locale's LC_CTYPE: a byte that does not
// start a valid printable character is one byte to escape.
name_character character_at(const char* name, std::size_t at, std::size_t size, std::mbstate_t* state) {
    const unsigned char c = static_cast<unsigned char>(name[at]);
    if (c < 0x80) {
        return {1, ascii_kind(c, at == 0, size == 1)};
    }
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, name + at, size - at, state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) || length == 0) {
        *state = std::mbstate_t();
        return {1, ESCAPED};
    }
    if (!std::iswprint(static_cast<std::wint_t>(wide))) {
        return {length, ESCAPED};
    }
    return {length, PLAIN};
}

// The escape of one byte inside $'...'.
void append_escape(std::string* out, unsigned char c) {
    static const char LETTERS[] = "abtnvfr";  // 07..0D
    out->push_back('\\');
    if (c >= 0x07 && c <= 0x0D) {
        out->push_back(LETTERS[c - 0x07]);
        return;
    }
    out->push_back(static_cast<char>('0' + (c >> 6)));
    out->push_back(static_cast<char>('0' + ((c >> 3) & 7)));
    out->push_back(static_cast<char>('0' + (c & 7)));
}

}  // namespace

std::string shown_name(const char* name) {
    const std::size_t size = std::strlen(name);
    bool quoted = size == 0;
    bool has_single_quote = false;
    bool same_in_double_quotes = true;
    std::mbstate_t state = std::mbstate_t();
    for (std::size_t at = 0; at < size;) {
        const name_character character = character_at(name, at, size, &state);
        at += character.length;
        quoted = quoted || character.kind >= QUOTED;
        has_single_quote = has_single_quote || character.kind == SINGLE_QUOTE;
        same_in_double_quotes =
            same_in_double_quotes &&
            (character.kind == PLAIN || character.kind == QUOTED_ALIKE || character.kind == SINGLE_QUOTE);
    }
    if (!quoted) {
        return name;
    }
    // An apostrophe reads better in double quotes, where nothing else changes.
    if (has_single_quote && same_in_double_quotes) {
        return "\"" + std::string(name) + "\"";
    }
    std::string out = "'";
    bool escaping = false;  // inside $'...'
    state = std::mbstate_t();
    for (std::size_t at = 0; at < size;) {
        const name_character character = character_at(name, at, size, &state);
        if (character.kind == ESCAPED) {
            if (!escaping) {
                out += "'$'";
                escaping = true;
            }
            for (std::size_t i = 0; i < character.length; ++i) {
                append_escape(&out, static_cast<unsigned char>(name[at + i]));
            }
        } else if (character.kind == SINGLE_QUOTE) {
            // Its own quote ends $'...' too.
            out += "'\\''";
            escaping = false;
        } else {
            if (escaping) {
                out += "''";
                escaping = false;
            }
            out.append(name + at, character.length);
        }
        at += character.length;
    }
    out += "'";
    return out;
}
