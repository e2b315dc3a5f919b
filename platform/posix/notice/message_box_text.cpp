/*
 * Turns ANSI bytes into UTF-16, UTF-16 into the bytes of a chosen code page, and writes such bytes
 * to a descriptor. The conversion calls run twice, first to measure and then to fill a string of
 * that size. The check for exact writing encodes through the same path as the output, so its
 * answer matches what will be written. Nothing is kept between calls; the locale lookup changes
 * the process-wide LC_CTYPE only while it runs.
 */
#include "platform/posix/notice/message_box_text.h"

#include <cctype>
#include <cerrno>
#include <clocale>

#include <langinfo.h>
#include <unistd.h>

#include "codec/pages/single_byte_page.h"

namespace message_box_text {

std::u16string from_ansi(const char* text) {
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // With length -1 the count includes the terminator: "OK" gives 3 and is cut to 2 below. 0 is a
    // failure and 1 an empty text.
    if (units <= 1) {
        return std::u16string();
    }
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], units);
    wide.resize(static_cast<std::size_t>(units - 1));
    return wide;
}

std::string to_code_page(const std::u16string& text, UINT code_page) {
    if (code_page == ISO_8859_5) {
        std::string narrow;
        // One byte per UTF-16 unit, so a surrogate pair gives two bytes.
        for (char16_t unit : text) {
            narrow += static_cast<char>(code_pages::encode_unit(code_pages::ISO8859_5_PAGE, unit));
        }
        return narrow;
    }
    const int bytes = WideCharToMultiByte(code_page, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(code_page, 0, text.c_str(), -1, &narrow[0], bytes, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(bytes - 1));
    return narrow;
}

bool writes_exactly(const std::u16string& text, UINT code_page) {
    const std::string narrow = to_code_page(text, code_page);
    std::u16string back;
    if (code_page == ISO_8859_5) {
        for (char byte : narrow) {
            back += code_pages::ISO8859_5_PAGE.decode[static_cast<unsigned char>(byte)];
        }
    } else {
        const int units =
            MultiByteToWideChar(code_page, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
        // A failed conversion leaves this empty, which equals only an empty text.
        back.resize(static_cast<std::size_t>(units > 0 ? units : 0));
        if (units > 0) {
            MultiByteToWideChar(code_page, 0, narrow.data(), static_cast<int>(narrow.size()), &back[0],
                                units);
        }
    }
    return back == text;
}

UINT locale_code_page() {
    // The program never sets a locale of its own, so the user's is looked up
    // here and the "C" locale put back at once.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because the next setlocale may overwrite the string it returned.
    const std::string saved = previous != nullptr ? previous : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        for (const char* c = nl_langinfo(CODESET); c != nullptr && *c != '\0'; ++c) {
            if (*c != '-' && *c != '_') {
                // Spellings are folded before comparing: "ISO-8859-5" and "iso8859_5" both become
                // "ISO88595".
                codeset += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
            }
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    if (codeset == "KOI8R") {
        return 20866;
    }
    if (codeset == "CP866" || codeset == "IBM866") {
        return 866;
    }
    if (codeset == "CP1251" || codeset == "WINDOWS1251") {
        return 1251;
    }
    if (codeset == "ISO88595") {
        return ISO_8859_5;
    }
    return CP_UTF8;
}

void write_text(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part: after 4 of 10 bytes, the next starts at offset 4 with 6
        // left.
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace message_box_text
