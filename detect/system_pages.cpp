/*
 * Compares the page a detected name stands for with the one the system uses under that name, and
 * words a refusal when they differ.
 */
#include "detect/system_pages.h"

#include "platform/win32.h"

namespace {

std::string refusal(UINT text_page, const char* name, UINT system_page) {
    if (system_page == text_page) {
        return "";
    }
    return "code page " + std::to_string(text_page) + " text; " + name + " is code page " +
           std::to_string(system_page) + " on this system";
}

}  // namespace

std::string refusal_on_this_system(detected_set set) {
    switch (set) {
        case DETECTED_DOS:
            return refusal(866, "DOS", GetOEMCP());
        case DETECTED_CP_1251:
            return refusal(1251, "CP_1251", GetACP());
        // An unknown result also lands here; the empty string lets detect_one go on to
        // explain_unknown.
        default:
            return "";
    }
}
