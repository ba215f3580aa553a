#include "platform/number_text.h"

#include <charconv>

namespace qz {

std::string FixedText(double value, int decimals) {
    // std::to_chars does not look at the locale; 350 characters hold any
    // double with up to 17 decimals.
    char text[350];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return end.ec == std::errc() ? std::string(text, end.ptr) : std::string();
}

std::u16string FixedText16(double value, int decimals) {
    const std::string text = FixedText(value, decimals);
    return std::u16string(text.begin(), text.end());
}

}  // namespace qz
