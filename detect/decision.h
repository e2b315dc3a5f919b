// Which of the four sets a text is in, from the evidence of one pass over it.
#ifndef CPCONV_DETECT_DECISION_H
#define CPCONV_DETECT_DECISION_H

#include "detect/evidence.h"

enum detected_set { DETECTED_DOS, DETECTED_KOI8, DETECTED_UTF8, DETECTED_CP_1251, DETECTED_UNKNOWN };

// Why a text is DETECTED_UNKNOWN; NOT_UNKNOWN for a named set.
enum unknown_reason {
    NOT_UNKNOWN,
    UNKNOWN_BINARY,
    UNKNOWN_TOO_LITTLE_TEXT,
    UNKNOWN_NOT_RUSSIAN,
    UNKNOWN_UTF8_CUT_SHORT  // well-formed UTF-8 up to a last character that is cut short
};

struct detection {
    detected_set set;
    unknown_reason reason;
};

detection decide(const text_evidence& evidence);

// The name cpconv takes for the set ("DOS", "KOI8", "UTF8", "CP_1251"), or
// "unknown", a name cpconv refuses.
const char* detected_set_name(detected_set set);

#endif
