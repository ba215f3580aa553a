/*
 * Splits number text into a sign, a base of 16 for a 0x or 0X prefix, and the remaining digits,
 * none checked.
 */
#include "platform/integer_text.h"

namespace qz {

IntegerText SplitIntegerText(std::string_view text) {
    IntegerText parts;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        parts.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // A bare "0x" keeps its prefix as the digits.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        parts.base = 16;
        text.remove_prefix(2);
    }
    parts.digits = text;
    return parts;
}

}  // namespace qz
