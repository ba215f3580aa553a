/*
 * Converts between UTF-16 and UTF-8, cutting the input at its first zero character before
 * conversion.
 */
#include "bidi/ports.h"

#include "platform/text.h"

namespace QzBidi {

std::string Utf16ToUtf8(std::u16string_view utf16) {
    return qz::Utf16ToUtf8(utf16.substr(0, utf16.find(u'\0')));
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return qz::Utf8ToUtf16(utf8.substr(0, utf8.find('\0')));
}

}  // namespace QzBidi
