#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: corpus/<target>/<seed>.

Usage: python3 tests/fuzz/make_seeds.py CORPUS_DIR

The seeds committed in tests/fuzz/corpus/ are exactly what this writes (a test
regenerates them into the build tree and compares); to change a seed, change
it here and run this on tests/fuzz/corpus. Each target reads its first bytes
as choices (see its *_target.cpp); the seeds spell those choices out.
Standard library only; the single-byte texts come from Python's codecs.
"""

import sys
from pathlib import Path


def utf16le(text):
    """Little-endian UTF-16 units of text; lone surrogates pass as they are."""
    return text.encode("utf-16-le", "surrogatepass")


# The Russian sentence of the short seeds, with characters that 866 and
# KOI8-R lack (they become "?"), and each single-byte page's codec.
SENTENCE = "Привет, мир! «Ёлка» — №1, ёжик.\r\n"
CODECS = {"1251": "cp1251", "866": "cp866", "koi8r": "koi8_r", "utf8": "utf-8"}


def in_page(text, page):
    return text.encode(CODECS[page], "replace")


# code_pages: byte 0 is page + 6 * selector, the selector choosing the
# smaller capacities; the rest is bytes to decode and UTF-16 to encode.
CODE_PAGES = ["acp", "oemcp", "866", "1251", "koi8r", "utf8"]

LONG_MARKS = ("Съешь же ещё этих мягких французских булок, " * 2 + "И\u0306 e\u0301 Е\u0308 " +
              "да выпей чаю. " * 4 + "и\u0306")
MARKS = "e\u0301 И\u0306 и\u0306 Е\u0308 a\u0300\u0301 \u0301 \U0001F600 «» — … ™ №"
UTF8_BOUNDARIES = bytes.fromhex("c280 dfbf e0a080 ed9fbf ee8080 efbfbf f0908080 f48fbfbf efbbbf")
UTF8_ILL_FORMED = bytes.fromhex("c0af e09fbf eda080 f4908080 f580 ff 80 e282 f09f98")

CODE_PAGE_SEEDS = [
    # (name, selector, text after byte 0)
    ("all_bytes", 7, bytes(range(1, 256)) + b"\0"),
    ("all_bytes_from_zero", 8, bytes(range(256))),
    ("lone_surrogates_utf16le", 5, utf16le("a\ud83db\ude00c\ude00\ud83d")),
    ("long_marks_utf16le", 13, utf16le(LONG_MARKS)),
    ("marks_utf16le", 3, utf16le(MARKS)),
    ("russian_cp1251", 17, in_page(SENTENCE, "1251")),
    ("russian_cp866", 17, in_page(SENTENCE, "866")),
    ("russian_koi8r", 17, in_page(SENTENCE, "koi8r")),
    ("russian_utf8", 17, in_page(SENTENCE, "utf8")),
    ("utf8_boundaries", 9, UTF8_BOUNDARIES),
    ("utf8_ill_formed", 11, UTF8_ILL_FORMED),
]


def code_pages():
    for name, selector, text in CODE_PAGE_SEEDS:
        for index, page in enumerate(CODE_PAGES):
            yield "%s_for_%s" % (name, page), bytes([index + len(CODE_PAGES) * selector]) + text


# global_memory: one byte per step. take() asks for a block of SIZES[index]
# (of the target) bytes, 4093 more when odd, zero-filled when zeroed;
# free(slot) frees the block of that slot.
def take(index, zeroed=True, odd=False):
    return index << 2 | (0x40 if odd else 0) | (1 if zeroed else 0)


def free(slot):
    return 0x80 | slot


GLOBAL_MEMORY_SEEDS = [
    ("cut_the_spare", [take(15), free(0), take(8), take(9, odd=True)]),
    ("four_held_then_more", [take(15), take(14), take(13), take(12), take(11), take(10)]),
    ("grow_the_spare", [take(7), free(0), take(15), free(0), take(6, odd=True)]),
    ("input_then_wide_then_output", [take(10), take(14), free(0), take(15)]),
    ("small_and_large", [take(0), take(5), take(6), take(11), free(2), take(12, zeroed=False), take(13)]),
]


def global_memory():
    for name, steps in GLOBAL_MEMORY_SEEDS:
        yield name, bytes(steps)


# long_texts: byte 0 is page + 4 * selector, byte 1 how far before the end
# of the first piece the input starts (modulo the target's lead); the rest
# is bytes and UTF-16 as in code_pages.
LONG_TEXT_PAGES = {"acp": 0, "oemcp": 1, "koi8r": 2, "utf8": 3}
LINE = "Привет, «мир» — ёжик.\n"

LONG_TEXT_SEEDS = [
    # (name, page, selector, lead, text)
    ("continuation_run_past_the_cut_search", "utf8", 7, 100, b"\xe2" + b"\x80" * 200),
    ("four_byte_utf8_across_seam", "utf8", 5, 2, ("a\U0001F600\U0001F601\U0001F602" * 8).encode("utf-8")),
    ("marks_across_seam_utf16", "acp", 4, 3, utf16le("e\u0301И\u0306" + "\u0301" * 70 + "Е\u0308")),
    ("marks_past_the_cut_search_utf16", "acp", 9, 100, utf16le("И" + "\u0306" * 150)),
    ("pair_across_seam_utf16", "utf8", 2, 1, utf16le("x\U0001F600y")),
    ("russian_cp1251", "acp", 6, 5, in_page(LINE * 8, "1251")),
    ("russian_cp866", "oemcp", 8, 7, in_page(LINE * 8, "866")),
    ("russian_koi8r", "koi8r", 11, 9, in_page(LINE * 8, "koi8r")),
    ("russian_utf8_at_seam", "utf8", 3, 10, in_page(LINE * 8, "utf8")),
    ("truncated_at_seam", "utf8", 1, 1, b"\xf0\x9f\x98"),
]


def long_texts():
    for name, page, selector, lead, text in LONG_TEXT_SEEDS:
        yield name, bytes([LONG_TEXT_PAGES[page] + 4 * selector, lead]) + text


# name_table: the name itself.
NAME_TABLE_SEEDS = [
    ("name_CP1251", b"CP1251"),
    ("name_DOS", b"DOS"),
    ("name_KOI8-R", b"KOI8-R"),
    ("name_UTF-8", b"UTF-8"),
    ("name_Utf8", b"Utf8"),
    ("name__DOS", b" DOS"),
    ("name_cp_1251", b"cp_1251"),
    ("name_dOs_junk", b"dOs\0junk"),
    ("name_empty", b""),
    ("name_high_bytes", "ДОС".encode("cp1251")),
    ("name_koi8", b"koi8"),
]


def name_table():
    return NAME_TABLE_SEEDS


# utf8_validity: the bytes (the last one also chooses the capacities).
UTF8_VALIDITY_SEEDS = [
    ("boundaries", UTF8_BOUNDARIES),
    ("ill_formed_0", b"\xc0\xaf"),
    ("ill_formed_1", b"\xe0\x9f\xbf"),
    ("ill_formed_2", b"\xed\xa0\x80"),
    ("ill_formed_3", b"\xf4\x90\x80\x80"),
    ("ill_formed_4", b"\xf5\x80"),
    ("ill_formed_5", b"a\x80b"),
    ("ill_formed_6", b"\xe2\x82"),
    ("ill_formed_7", b"\xf0\x9f\x98a"),
    ("multilingual", "Ёж Ελλάδα 日本 \U0001F600 \ufeff\uffff\ufffe".encode("utf-8")),
    # The standard's example of maximal subparts (chapter 3, "U+FFFD
    # Substitution of Maximal Subparts").
    ("standards_example", b"a\xf1\x80\x80\xe1\x80\xc2b\x80c\x80\xbfd"),
]


def utf8_validity():
    return UTF8_VALIDITY_SEEDS


# whole_run: byte 0 is source + 5 * destination + 25 * mode, over the
# target's names and output modes; the rest is the input file.
NAMES = {"DOS": 0, "koi8": 1, "Utf8": 2, "CP_1251": 3, "UTF-8": 4}
NEW_FILE, EXISTING_FILE, ONTO_INPUT = 0, 1, 2
PAGE_OF_NAME = {"DOS": "866", "koi8": "koi8r", "Utf8": "utf8", "CP_1251": "1251"}


def run(source, destination, mode, content):
    return bytes([NAMES[source] + 5 * NAMES[destination] + 25 * mode]) + content


def whole_run():
    # Every pair of the four names on the sentence, the output modes in turn.
    known = ["DOS", "koi8", "Utf8", "CP_1251"]
    for s, source in enumerate(known):
        for d, destination in enumerate(known):
            mode = (4 * s + d) % 3
            content = in_page(SENTENCE, PAGE_OF_NAME[source])
            yield "%s_to_%s_mode%d" % (source, destination, mode), run(source, destination, mode, content)
    yield "bom_and_marks_utf8", run("Utf8", "CP_1251", NEW_FILE, "\ufeffИ\u0306 e\u0301 \U0001F600".encode("utf-8"))
    yield "empty_input", run("Utf8", "DOS", EXISTING_FILE, b"")
    yield "invalid_utf8_existing_output", run("Utf8", "DOS", EXISTING_FILE, b"\xed\xa0\x80")
    yield "invalid_utf8_onto_input", run("Utf8", "CP_1251", ONTO_INPUT, b"ok \xc0\xaf bad")
    yield "unknown_destination", run("DOS", "UTF-8", ONTO_INPUT, b"text")
    yield "unknown_source", run("UTF-8", "Utf8", EXISTING_FILE, b"text")
    yield "zero_in_middle", run("CP_1251", "Utf8", NEW_FILE, "до\0после".encode("cp1251"))


# detect: byte 0 chooses the pieces a pipe splits the text into (pieces of up to
# 4 KiB when its top bit is set, else up to 64 bytes) and the reader's buffer
# (1 to 16 bytes); the rest is the file.
DETECT_PROSE = ("Мороз и солнце; день чудесный! Ещё ты дремлешь, друг прелестный - пора, красавица, "
                "проснись.\n")
DETECT_FRAME = "╔════╗\r\n║ Меню ║\r\n╚════╝\r\n"

DETECT_SEEDS = [
    ("prose_866", 3, in_page(DETECT_PROSE, "866")),
    ("prose_koi8r", 5, in_page(DETECT_PROSE, "koi8r")),
    ("prose_1251", 7, in_page(DETECT_PROSE, "1251")),
    ("prose_utf8", 9, in_page(DETECT_PROSE, "utf8")),
    ("prose_utf8_large_pieces", 0x85, in_page(DETECT_PROSE * 40, "utf8")),
    ("frame_866", 11, DETECT_FRAME.encode("cp866")),
    ("utf8_cut_short", 13, in_page(DETECT_PROSE, "utf8") + "ж".encode("utf-8")[:1]),
    ("utf8_never_valid", 15, "при ".encode("utf-8") + b"\xe0\x80"),
    ("zero_inside", 17, b"Note:\0" + in_page(DETECT_PROSE, "koi8r")),
    ("zeros_at_the_end", 19, in_page(DETECT_PROSE, "1251") + b"\0" * 8),
    ("utf16le_with_mark", 21, b"\xff\xfe" + DETECT_PROSE.encode("utf-16-le")),
    ("latin1", 23, "Die Übung ist für Anfänger gedacht. Schöne Grüße aus München.\n".encode("latin-1")),
    ("koi8u", 25, "Інформація про її використання є тут, ґанок.\n".encode("koi8_u")),
    ("one_byte_repeated", 27, b"\xe8" * 300),
    ("name_with_line_feed_and_escape", 29, b"a\nb: KOI8 \x1b[31m it's \"q\" $x\t\x7f\xff"),
]


def detect():
    for name, selector, text in DETECT_SEEDS:
        yield name, bytes([selector]) + text


TARGETS = {
    "code_pages": code_pages,
    "global_memory": global_memory,
    "long_texts": long_texts,
    "name_table": name_table,
    "utf8_validity": utf8_validity,
    "whole_run": whole_run,
    "detect": detect,
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py CORPUS_DIR")
    corpus = Path(sys.argv[1])
    for target, seeds in TARGETS.items():
        folder = corpus / target
        folder.mkdir(parents=True, exist_ok=True)
        names = set()
        for name, content in seeds():
            if name in names:
                sys.exit("make_seeds: %s/%s written twice" % (target, name))
            names.add(name)
            (folder / name).write_bytes(content)


if __name__ == "__main__":
    main()
