"""The test corpus: input files that both builds convert for every pair of names.

The texts are written here as Unicode and put into bytes with Python's own
codecs, so nothing of the program shapes its inputs. Each file is fed under
every source name: a UTF-8 file read as DOS is a valid text of other
characters, and a KOI8 file read as UTF8 is mostly invalid; both are runs the
two builds must agree on.
"""

import unicodedata

NAMES = ("DOS", "KOI8", "UTF8", "CP_1251")

RUSSIAN = (
    "Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n"
    "ЁЛКА и ёлка; ЩИ, ЪЕ, ЭХО, ЮЛА, ЯМА - Жж Зз Йй Хх Цц Чч Шш Ыы Ьь.\r\n"
    "Line 3: ASCII 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n"
)

# Characters the single-byte pages lack or hold only in some of them: the
# destination must put a best-fit substitute or "?" in their place.
BEST_FIT = (
    "«Ёлки» — это… ™ © ® ‘a’ “b” „c“ ‹d› – ‰ ± µ † ‡ • § ¶ ¦ ¬ ° №\n"
    "☺ ♪ → ← ↑ ↓ ▲ ▼ ■ □ ░ ▒ ▓ █ │ ┤ ╣ ║ ╗ ╝ ┐ └ ┴ ┬ ├ ─ ┼ ╚ ╔\n"
    "Àçcéñtş ÄÖÜß ąćęłńóśźż đħŀ ǅ ǈ ﬁ Ａｂｃ１２３！ € \u00a0 \u00ad \u2009 \u200b\n"
)
BEST_FIT_1251 = "«Ёлки» — это… ™ © ® ‘a’ “b” „c“ ‹d› – ‰ ± µ † ‡ • § ¶ ¦ ¬ ° № €\n"

COMBINING = (
    "e\u0301 E\u0301 И\u0306 и\u0306 Е\u0308 е\u0308 a\u0300 n\u0303 c\u0327 "
    "e\u0301\u0301 \u0301 x\u0301 И\u0301 о\u0308 У\u0306 ы\u0308\n"
)

# The first and last code point of each length of UTF-8, around the surrogates,
# and noncharacters, which are valid text.
UTF8_BOUNDARIES = "".join(
    chr(u) + " "
    for u in (0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFDD0, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x10FFFF)
)

BOM = "\ufeffПривет, мир: BOM\n"
NON_BMP = "😀 𝔸𝔹 𐍈 ‽ Ж 😀\n"


def _all_bmp_lines():
    # One code point a line, so no mark follows a base: the composite check
    # stays out of this exhaustive pass. Surrogates cannot stand in UTF-8.
    return "".join(chr(u) + "\n" for u in range(1, 0x10000) if not 0xD800 <= u <= 0xDFFF)


def _compositions():
    # Every canonical pair base + non-spacing mark that has a precomposed form.
    lines = []
    for u in range(0x10000):
        parts = unicodedata.decomposition(chr(u)).split()
        if len(parts) == 2 and not parts[0].startswith("<"):
            base, mark = (chr(int(p, 16)) for p in parts)
            if unicodedata.category(mark) == "Mn":
                lines.append(base + mark + "\n")
    return "".join(lines)


def files():
    """Name of each corpus file -> its bytes."""
    return {
        "russian_dos.txt": RUSSIAN.encode("cp866"),
        "russian_koi8.txt": RUSSIAN.encode("koi8_r"),
        "russian_utf8.txt": RUSSIAN.encode("utf-8"),
        "russian_1251.txt": RUSSIAN.encode("cp1251"),
        "ascii.txt": "".join(chr(c) for c in range(1, 128)).encode("ascii"),
        "best_fit_utf8.txt": BEST_FIT.encode("utf-8"),
        "best_fit_1251.txt": BEST_FIT_1251.encode("cp1251"),
        "combining_utf8.txt": COMBINING.encode("utf-8"),
        "bom_utf8.txt": BOM.encode("utf-8"),
        "non_bmp_utf8.txt": NON_BMP.encode("utf-8"),
        "invalid_lone_continuation.txt": b"ok \x80 no\n",
        "invalid_overlong.txt": b"slash \xc0\xaf\n",
        "invalid_surrogate.txt": b"half \xed\xa0\x80\n",
        "invalid_truncated.txt": "Жук ".encode("utf-8") + b"\xe2\x82",
        "invalid_above_max.txt": b"\xf4\x90\x80\x80\n",
        "invalid_overlong_3.txt": b"\xe0\x80\x80",
        "invalid_overlong_4.txt": b"\xf0\x8f\xbf\xbf",
        "invalid_c1.txt": b"\xc1\xbf",
        "invalid_low_surrogate.txt": b"\xed\xb0\x80",
        "invalid_five_bytes.txt": b"\xf8\x88\x80\x80\x80",
        "invalid_fe_ff.txt": b"\xfe\xff",
        "utf8_boundaries.txt": UTF8_BOUNDARIES.encode("utf-8"),
        "all_bytes.txt": bytes(range(1, 256)),
        "empty.txt": b"",
        "embedded_zero.txt": b"before\x00after",
        "all_bmp_utf8.txt": _all_bmp_lines().encode("utf-8"),
        "compositions_utf8.txt": _compositions().encode("utf-8"),
    }
