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
# A character table of a manual page: code, code, code, the character, its name. The accented letters stand
# alone between tabs, and in 1251 or KOI8-R each is a Cyrillic letter alone, like "и" in a sentence.
LATIN_TABLE = "".join("%03o\t%d\t%02X\t%s\tLATIN SMALL LETTER %s\n" % (ord(c), ord(c), ord(c), c, name)
                      for c, name in (("ê", "E WITH CIRCUMFLEX"), ("ë", "E WITH DIAERESIS"), ("ì", "I WITH GRAVE"),
                                      ("í", "I WITH ACUTE"), ("î", "I WITH CIRCUMFLEX"), ("ï", "I WITH DIAERESIS")))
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


# Russian words for the texts that are not prose: word lists, hyphenation patterns, tables.
WORDS = ("абажур аббат абзац абонент абрикос август авиация автобус автор агент адрес азбука академия аквариум "
         "аккорд актёр акула алгебра аллея алмаз альбом амбар ангел анекдот аппетит арбуз аренда армия архив "
         "аспект атака атлас афиша аэропорт бабушка багаж база бак балкон банан бант баран барабан баржа бассейн "
         "башня бегемот бедро белка берег берёза бетон библиотека билет бинокль блюдо богатство бочка браслет "
         "бревно бригада бумага буква булка бутылка бухгалтер быстрота вагон валенок ваниль варенье ведро вежливость "
         "великан велосипед верблюд вершина весна ветер вечер взгляд вид вилка вино виноград вишня владелец вода "
         "возраст война вокзал волк волна вопрос ворона восток время выбор выставка газета гвоздь герой гитара "
         "глагол глаз глубина гнездо голова гора город горшок гость гражданин граница гриб гром груша губа").split()


BULGARIAN_AFFIXES = ("SET CP1251\nTRY аеоиутнсрвлкдмпзбгяшчжцхфйщъью\nSFX A Y 6\nSFX A 0 та [^аяо]\n"
                     "SFX A а ата а\nSFX A я ята я\nSFX A 0 ове [^аяо]\nSFX A 0 и [^аяо]\nSFX A ка ки ка\n"
                     "PFX B Y 1\nPFX B 0 не .\n")


def hyphenation_patterns():
    """Patterns in the form of hyphenation files: a digit between some letters, a dot at a word's edge."""
    lines = []
    for number, word in enumerate(WORDS):
        cut = 1 + number % (len(word) - 1)
        pattern = word[:cut] + str(1 + number % 5) + word[cut:cut + 2]
        lines.append(("." + pattern) if number % 3 == 0 else pattern)
    return "\n".join(lines) + "\n"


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
    ("UTF-16 little-endian with its mark", PROSE.encode("utf-16"), None, "UTF-16 (little-endian)"),
    ("UTF-16 big-endian without a mark", PROSE.encode("utf-16-be"), None, "UTF-16 (big-endian)"),
    ("binary data", bytes([0x7F, 0x45, 0x4C, 0x46, 0x01, 0x01, 0x01, 0x03]) + bytes(range(1, 256)), None, "binary"),
    ("a control byte in Russian text", "Привет,\x07 мир".encode("cp1251"), None, "binary"),
    ("a zero byte ends the text", SENTENCE.encode("cp1251") + b"\0" + b"\xff\xfe\x00\x01" * 50, None,
     "a zero byte at offset 58: cpconv would convert only the 58 bytes before it"),
    ("ASCII before a zero byte", b"ASCII\0" + SENTENCE.encode("koi8_r"), None, "zero byte at offset 5"),
    ("ill-formed UTF-8 after a zero byte", PROSE.encode("utf-8") + b"\0\xc0\xaf", None, "zero byte at offset"),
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
    ("the 1251 alphabet in order", ALPHABET.encode("cp1251"), None, "not Russian"),
    ("ISO 8859-5 is none of the four", PROSE.encode("iso8859_5"), None, "ISO-8859-5"),
    ("Latin-1 is none of the four", "Déjà vu: ça coûte très cher à Noël, où?\n".encode("latin-1"), None,
     "Latin set"),
    ("a Latin-1 character table: letters alone between tabs", LATIN_TABLE.encode("latin-1"), None,
     "stand alone between tabs"),
    # Texts that are none of the four, Cyrillic of other languages, text that is not prose, and files
    # whose bytes are not one text.
    ("Western European text in Latin-1",
     "Die Übung ist für Anfänger gedacht. Schöne Grüße aus München, heißt es.\n".encode("latin-1"), None,
     "reads as Western European text in a Latin set, not one of the four"),
    ("Central European text in CP1250", "Dobrý den, jak se máte? Děkuji, mám se dobře, a vy?\n".encode("cp1250"),
     None, "Central European"),
    ("Greek text in CP737", "Η γρήγορη καφέ αλεπού πηδάει πάνω από το σκυλί.\n".encode("cp737"), None, "Greek"),
    ("Greek text in ISO-8859-7", "Η γρήγορη καφέ αλεπού πηδάει πάνω από το σκυλί.\n".encode("iso8859_7"), None,
     "Greek"),
    ("Ukrainian KOI8-U with its own letters", "Інформація про її використання є тут, ґанок.\n".encode("koi8_u"),
     None, "KOI8-U: Ukrainian letters that KOI8-R does not have"),
    ("Ukrainian KOI8-U without them reads as KOI8-R", "Бувай здоров, друже, до побачення!\n".encode("koi8_u"), "KOI8",
     None),
    ("Ukrainian in 1251", "Інформація про її використання є тут, ґанок.\n".encode("cp1251"), "CP_1251", None),
    ("Belarusian in 1251", "Беларуская мова ў школе і дома: гэта наша спадчына.\n".encode("cp1251"), "CP_1251", None),
    ("Bulgarian in UTF-8", "Българският език е южнославянски език.\n".encode("utf-8"), "UTF8", None),
    ("Serbian keymap in 1251, Latin beside Cyrillic letters",
     "".join("%s %s\n" % pair for pair in zip("a b v g d e z i j k l m n o p r s t u f h c".split(),
                                              "а б в г д е з и ј к л м н о п р с т у ф х ц".split())).encode("cp1251"),
     "CP_1251", None),
    ("Bulgarian affix file in 1251", BULGARIAN_AFFIXES.encode("cp1251"), "CP_1251", None),
    ("the letters of an affix file's TRY line are no words", BULGARIAN_AFFIXES[20:52].encode("cp1251"), None,
     "not Russian"),
    ("Macedonian in 1251", "Македонскиот јазик е јужнословенски јазик, службен во Северна Македонија.\n"
     .encode("cp1251"), "CP_1251", None),
    ("Russian word list in 866, a word a line", "\n".join(WORDS).encode("cp866"), "DOS", None),
    ("Russian word list in KOI8-R, a word a line", "\n".join(WORDS).encode("koi8_r"), "KOI8", None),
    ("Russian hyphenation patterns in 866", hyphenation_patterns().encode("cp866"), "DOS", None),
    ("Russian hyphenation patterns in 1251", hyphenation_patterns().encode("cp1251"), "CP_1251", None),
    ("Russian upper-case word list in 1251", "\n".join(WORDS).upper().encode("cp1251"), "CP_1251", None),
    ("English in 866 with one Russian word",
     "This is an English text about the word Привет in the file.\n".encode("cp866"), "DOS", None),
    ("a zero byte before KOI8-R text", b"Note:\0" + "Привет, мир. Это проверка.\n".encode("koi8_r"), None,
     "a zero byte at offset 5: cpconv would convert only the 5 bytes before it"),
    ("zero bytes at the end only lose nothing", SENTENCE.encode("koi8_r") + bytes(300), "KOI8", None),
    ("nothing but zero bytes", bytes(100000), None, "a zero byte at offset 0"),
    ("one bad byte in UTF-8", PROSE[:20].encode("utf-8") + b"\xff" + PROSE[20:].encode("utf-8"), None,
     "UTF-8 but for a bad sequence at offset %d" % len(PROSE[:20].encode("utf-8"))),
    ("UTF-8 ending in a sequence that can never become valid", "при ".encode("utf-8") + b"\xe0\x80", None,
     "bad sequence at offset 7"),
    ("a few UTF-8 letters whose last is cut short", "При".encode("utf-8") + "ж".encode("utf-8")[:1], None,
     "UTF-8 whose last character is cut short: the sequence at offset 6 runs past the end"),
    ("UTF-16 little-endian mark before ASCII", b"\xff\xfeH\x00i\x00", None, "UTF-16 (little-endian) text"),
    ("UTF-16 little-endian without a mark", b"H\0i\0", None, "UTF-16 (little-endian) text"),
    ("70,000 copies of one letter of 1251", "и".encode("cp1251") * 70000, None, "one character"),
    ("a megabyte of 0xFF", b"\xff" * (1 << 20), None, "one character"),
]
