// Error-box texts and the lossy conversion of UTF-8 texts to the ANSI code page.
#include <new>
#include <string>

#include "envhelpers/envhelpers.h"
#include "platform/text.h"

namespace {

// Returned by Utf8ToCString when the UTF-8 to UTF-16 step cannot get its memory; -103 below marks
// the same failure in the round trip through the ANSI page.
constexpr std::int32_t kFirstBufferFailed = -102;
constexpr std::int32_t kSecondBufferFailed = -103;

// std::to_string gives ASCII digits and a leading '-', so widening each char on its own is exact:
// -21 becomes u"-21".
std::u16string Decimal(std::int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

namespace envhelpers {

std::u16string FormatErrorText(std::u16string_view text, std::int32_t code, std::u16string_view detail) {
    std::u16string out(text);
    // A zero code adds nothing, so no "(0)" is ever shown.
    if (code != 0) {
        out += u" (" + Decimal(code) + u")";
    }
    if (!detail.empty()) {
        out += u"\n(";
        out += detail;
        out += u")";
    }
    return out;
}

std::int32_t Utf8ToCString(std::string_view utf8, std::u16string& out) {
    std::u16string wide;
    try {
        wide = qz::Utf8ToUtf16(utf8);
    } catch (const std::bad_alloc&) {
        return kFirstBufferFailed;
    }
    // If this step throws, `out` is never assigned and keeps what it held.
    try {
        out = qz::AnsiToUtf16(qz::Utf16ToAnsi(wide));
    } catch (const std::bad_alloc&) {
        return kSecondBufferFailed;
    }
    return 0;
}

}  // namespace envhelpers
