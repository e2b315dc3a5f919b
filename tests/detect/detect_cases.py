"""The table of texts and the set cpconv-detect must name for each, shared by the native and the Windows tests.

Each text is built with Python's codecs, independently of the program and its tables.
"""

SENTENCE = "Съешь же ещё этих мягких французских булок, да выпей чаю.\n"
PROSE = ("Мороз и солнце; день чудесный! Ещё ты дремлешь, друг прелестный - пора, красавица, проснись: "
         "открой сомкнуты негой взоры навстречу северной Авроры.\n")
UPPER = "ПРИВЕТСТВУЮ ВСЕХ УЧАСТНИКОВ СОВЕЩАНИЯ\n"
LETTERS = "Съешьжеещёэтихмягкихфранцузскихбулокдавыпейчаю"
ALPHABET = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"

DOS_FRAME = ("╔══════════════════════════════╗\r\n"
             "║  Главное меню программы      ║\r\n"
             "╟──────────────────────────────╢\r\n"
             "║  1. Открыть файл             ║\r\n"
             "║  2. Сохранить изменения      ║\r\n"
             "║  3. Выход                    ║\r\n"
             "╚══════════════════════════════╝\r\n")
KOI8_MAIL = ("From: ivanov@example.ru\n"
             "To: petrov@example.ru\n"
             "Subject: =?koi8-r?B?8NLJ18XU?=\n"
             "MIME-Version: 1.0\n"
             "Content-Type: text/plain; charset=koi8-r\n"
             "Content-Transfer-Encoding: 8bit\n"
             "\n"
             "Привет, Петя!\n"
             "Посылаю тебе отчёт за прошлую неделю. Посмотри, пожалуйста, до пятницы.\n"
             "-- \nИван\n")
CP1251_TYPOGRAPHY = "Приказ № 15 от 3 марта — «О порядке работы» — вступает в силу немедленно.\r\n"


def valid_utf8_866_text():
    """Russian words whose 866 bytes are also well-formed UTF-8: each letter р..я (E0..EF, a lead of three)
    followed by two letters а..п (A0..AF), and nothing else above 7F."""
    return "рак сал тол "  # E0 A0 AA, E1 A0 AB, E2 AE AB


# name, the file's bytes, the name printed (None: unknown), a word of the reason on standard error.
CASES = [
    ("empty file", b"", "UTF8", None),
    ("ASCII only", b"Plain ASCII text, line one.\nLine two.\n", "UTF8", None),
    ("UTF-8 byte-order mark alone", b"\xef\xbb\xbf", "UTF8", None),
    ("UTF-8 with a byte-order mark", b"\xef\xbb\xbf" + PROSE.encode("utf-8"), "UTF8", None),
    ("UTF-8 without a byte-order mark", PROSE.encode("utf-8"), "UTF8", None),
    ("UTF-8 of one Cyrillic letter", "ж\n".encode("utf-8"), "UTF8", None),
    ("UTF-8 that is not Russian", "Grüße aus Köln, 東京\n".encode("utf-8"), "UTF8", None),
    ("UTF-8 whose last character is cut short", PROSE.encode("utf-8") + "ж".encode("utf-8")[:1], None,
     "cut short"),
    ("UTF-16 little-endian with its mark", PROSE.encode("utf-16"), None, "binary"),
    ("UTF-16 big-endian without a mark", PROSE.encode("utf-16-be"), None, "binary"),
    ("binary data", bytes([0x7F, 0x45, 0x4C, 0x46, 0x01, 0x01, 0x01, 0x03]) + bytes(range(1, 256)), None, "binary"),
    ("a control byte in Russian text", "Привет,\x07 мир".encode("cp1251"), None, "binary"),
    ("a zero byte ends the text", SENTENCE.encode("cp1251") + b"\0" + b"\xff\xfe\x00\x01" * 50, "CP_1251", None),
    ("ASCII before a zero byte", b"ASCII\0" + SENTENCE.encode("koi8_r"), "UTF8", None),
    ("ill-formed UTF-8 after a zero byte", PROSE.encode("utf-8") + b"\0\xc0\xaf", "UTF8", None),
    ("DOS end-of-file mark", SENTENCE.encode("cp866") + b"\x1a", "DOS", None),
    ("866 letters alone", LETTERS.encode("cp866"), "DOS", None),
    ("KOI8-R letters alone", LETTERS.encode("koi8_r"), "KOI8", None),
    ("1251 letters alone", LETTERS.encode("cp1251"), "CP_1251", None),
    ("UTF-8 letters alone", LETTERS.encode("utf-8"), "UTF8", None),
    ("866 upper case only", UPPER.encode("cp866"), "DOS", None),
    ("KOI8-R upper case only", UPPER.encode("koi8_r"), "KOI8", None),
    ("1251 upper case only", UPPER.encode("cp1251"), "CP_1251", None),
    ("866 prose", PROSE.encode("cp866"), "DOS", None),
    ("KOI8-R prose", PROSE.encode("koi8_r"), "KOI8", None),
    ("1251 prose", PROSE.encode("cp1251"), "CP_1251", None),
    ("866 sentence", SENTENCE.encode("cp866"), "DOS", None),
    ("KOI8-R sentence", SENTENCE.encode("koi8_r"), "KOI8", None),
    ("1251 sentence", SENTENCE.encode("cp1251"), "CP_1251", None),
    ("866 with box drawing", DOS_FRAME.encode("cp866"), "DOS", None),
    ("866 rulers of box drawing beside a title", "──── Глава 1 ────\r\n".encode("cp866"), "DOS", None),
    ("KOI8-R short words that 866 draws as corners", "и в NetBSD, и в OpenBSD".encode("koi8_r"), "KOI8", None),
    ("866 short words that KOI8-R draws as corners", "и в NetBSD, и в OpenBSD".encode("cp866"), "DOS", None),
    ("KOI8-R mail with headers", KOI8_MAIL.encode("koi8_r"), "KOI8", None),
    ("1251 with « » — №", CP1251_TYPOGRAPHY.encode("cp1251"), "CP_1251", None),
    ("866 words that are well-formed UTF-8", valid_utf8_866_text().encode("cp866"), "UTF8", None),
    ("the same 866 words in a sentence", (valid_utf8_866_text() + SENTENCE).encode("cp866"), "DOS", None),
    ("one word: too little text", "да".encode("cp1251"), None, "too little"),
    ("a few letters and a capital are enough", "Файл: main.c".encode("koi8_r"), "KOI8", None),
    ("the 1251 alphabet in order", ALPHABET.encode("cp1251"), "CP_1251", None),
    ("ISO 8859-5 is none of the four", PROSE.encode("iso8859_5"), None, "not Russian"),
    ("Latin-1 is none of the four", "Déjà vu: ça coûte très cher à Noël, où?\n".encode("latin-1"), None,
     "not Russian"),
]
