"""The symbols of cpconv-detect's language models, shared by the tool that counts them and the generator.

A symbol is a letter with its case folded, or a class of other characters. The letters are those of the
languages the models know: the Cyrillic letters of Russian, Ukrainian, Belarusian, Bulgarian, Serbian and
Macedonian, the accented Latin letters of the Latin sets, and the Greek letters. ASCII letters are one class:
they read the same in every set, and what tells a reading apart is what stands beside them.
"""

CYRILLIC = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяђѓєѕіїјљњћќўџґ"
LATIN = "àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿßąćčďđęěĺľłńňőŕřśşšţťůűźżžăœ"
GREEK = "αβγδεζηθικλμνξοπρστυφχψωςάέήίόύώϊϋΐΰ"
LETTERS = CYRILLIC + LATIN + GREEK
# The classes that text in every language holds, counted like the letters.
LEARNED = ["space", "digit", "latin", "punct", "other"]
CASES = ["none", "lower", "upper"]
LETTER_INDEX = {ch: i for i, ch in enumerate(LETTERS)}


def symbol_name(index):
    return "%04X" % ord(LETTERS[index]) if index < len(LETTERS) else LEARNED[index - len(LETTERS)]


def letter_of(ch):
    """(letter index, case) of a letter of the alphabet, else None."""
    low = ch.lower()
    if len(low) == 1 and low in LETTER_INDEX:
        return LETTER_INDEX[low], ("lower" if ch == low else "upper")
    return None


def learned_class(ch):
    """The class of a character that is not a letter of the alphabet."""
    if ch in " \t\n\r\f\v":
        return "space"
    if "0" <= ch <= "9":
        return "digit"
    if "a" <= ch.lower() <= "z" and ch < "\x7f":
        return "latin"
    if " " < ch < "\x7f":
        return "punct"
    return "other"


def symbol_of(ch):
    """(symbol index, case) of one character; case is None for a non-letter."""
    letter = letter_of(ch)
    if letter is not None:
        return letter
    return len(LETTERS) + LEARNED.index(learned_class(ch)), None
