// The language models that score the readings of a text: tables generated
// by tools/generate_detect_tables.py from the letter counts of fortunes-ru
// (data/russian_letters.model) and of the other languages
// (data/language_letters.model), the pages' decoding tables and the sides of
// its cell that each box-drawing character reaches. detect/decision.cpp says
// how they are used.
#ifndef CPCONV_DETECT_LETTER_MODEL_H
#define CPCONV_DETECT_LETTER_MODEL_H

namespace letter_model {

// The single-byte readings, in the order of the tables: the three of
// cpconv's single-byte sets, then the rival sets whose text cpconv does not
// convert: KOI8-U, ISO-8859-5, CP1252, ISO-8859-15, CP1250, ISO-8859-2,
// CP737, ISO-8859-7.
const int READING_DOS = 0;
const int READING_KOI8 = 1;
const int READING_1251 = 2;
const int READING_KOI8_U = 3;
const int READING_ISO_8859_5 = 4;
const int READING_CP1252 = 5;
const int READING_ISO_8859_15 = 6;
const int READING_CP1250 = 7;
const int READING_ISO_8859_2 = 8;
const int READING_CP737 = 9;
const int READING_ISO_8859_7 = 10;
const int NAMED_READING_COUNT = 3;
const int READING_COUNT = 11;

// The languages: Russian, Ukrainian, Belarusian, Bulgarian, Serbian,
// Macedonian; from MODEL_WESTERN the Western European ones (German, French,
// Spanish and Portuguese, Italian, Dutch and Nordic), from MODEL_CENTRAL the
// Central European ones (Polish, Czech and Slovak, Hungarian, Romanian with
// Slovene and Croatian), and Greek.
const int MODEL_RUSSIAN = 0;
const int MODEL_WESTERN = 6;
const int MODEL_CENTRAL = 11;
const int MODEL_GREEK = 15;
const int MODEL_COUNT = 16;

// The models each single-byte reading is scored under, from FIRST_MODEL up
// to END_MODEL: the Cyrillic languages for cpconv's three sets, KOI8-U and
// ISO-8859-5, the Western or Central European ones for the Latin sets, Greek
// for the Greek ones. A text of cpconv's sets is Cyrillic text; a reading
// that only a Latin model explains is no reason to name one of them. The
// UTF-8 reading is scored under every model.
const int FIRST_MODEL[READING_COUNT] = {
    0, 0, 0, 0, 0, MODEL_WESTERN, MODEL_WESTERN, MODEL_CENTRAL, MODEL_CENTRAL, MODEL_GREEK, MODEL_GREEK};
const int END_MODEL[READING_COUNT] = {MODEL_WESTERN, MODEL_WESTERN, MODEL_WESTERN, MODEL_WESTERN,
                                      MODEL_WESTERN, MODEL_CENTRAL, MODEL_CENTRAL, MODEL_GREEK,
                                      MODEL_GREEK,   MODEL_COUNT,   MODEL_COUNT};

// Symbols: the letters of the languages with case folded (Cyrillic, accented
// Latin, Greek: tools/detect_alphabet.py), then the classes of everything
// else. Box drawing is four classes, by the sides of its cell that it
// reaches: none, the left, the right, both. The generator checks these
// against its list.
const int LETTER_COUNT = 142;
const int SYMBOL_LATIN = 144;  // an ASCII letter
const int SYMBOL_OTHER = 146;
const int SYMBOL_TYPO = 147;
const int SYMBOL_BOX = 148;
const int SYMBOL_BOX_SIDES = 151;
const int SYMBOL_BAD = 152;
const int SYMBOL_COUNT = 153;

// An entry of BYTE_SYMBOLS and CODE_SYMBOLS: the symbol in the low bits,
// above them the case (0 not a letter, 1 lowercase, 2 uppercase).
const int CASE_SHIFT = 8;
const unsigned SYMBOL_MASK = (1u << CASE_SHIFT) - 1;

// Weights are 16 ln P, in sixteenths of a nat.
const int WEIGHT_SCALE = 16;

extern const unsigned short BYTE_SYMBOLS[READING_COUNT][256];
// PAIR_WEIGHTS[model][a][b]: the weight of symbol b right after symbol a.
extern const short PAIR_WEIGHTS[MODEL_COUNT][SYMBOL_COUNT][SYMBOL_COUNT];
// CASE_WEIGHTS[model][case two before][case before][case of the letter - 1],
// added for a letter.
extern const short CASE_WEIGHTS[MODEL_COUNT][3][3][2];
// The UTF-8 reading: the symbols of the characters below CODE_TABLE_END,
// the typographic marks (sorted), and the symbols of the range of box
// drawing; every other character is SYMBOL_OTHER.
const unsigned CODE_TABLE_END = 0x0500;
extern const unsigned short CODE_SYMBOLS[CODE_TABLE_END];
const int TYPO_MARK_COUNT = 21;
extern const unsigned short TYPO_MARKS[TYPO_MARK_COUNT];
const unsigned BOX_FIRST = 0x2500;
const unsigned BOX_LAST = 0x25A0;
extern const unsigned char BOX_SYMBOLS[BOX_LAST - BOX_FIRST + 1];

// The weight of a box-drawing character right after the same character, in
// place of its weight in PAIR_WEIGHTS.
extern const short BOX_REPEATED_WEIGHT;
// The weight added for a typographic mark or another character between two
// letters.
extern const short MARK_INSIDE_WORD_WEIGHT;

}  // namespace letter_model

#endif
