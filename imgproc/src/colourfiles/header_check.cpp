/*
 * Compares the text before a header field's first zero byte with the expected text; a text of any
 * other length fails the match.
 */
#include "colourfiles/header_check.h"

#include <cstring>

namespace rasterprep::colourfile {

bool HeaderTextIs(const char (&field)[kHeaderTextSize], std::string_view text) {
    const void* zero = std::memchr(field, '\0', kHeaderTextSize);
    if (zero == nullptr) return false;
    const auto length = static_cast<std::size_t>(static_cast<const char*>(zero) - field);
    return std::string_view(field, length) == text;
}

}  // namespace rasterprep::colourfile
