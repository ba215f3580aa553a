#include "colourfiles/c_number.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace rasterprep::colourfile {

namespace {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position after leading blanks and an optional sign; `negative` set by the sign.
std::size_t SkipBlanksAndSign(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

}  // namespace

double ParseCDouble(std::string_view text, std::size_t* used) {
    if (used != nullptr) *used = 0;
    bool negative = false;
    const std::size_t start = SkipBlanksAndSign(text, negative);

    // Find the extent of the number by hand, so that only the plain decimal
    // and exponent forms reach the converter.
    std::size_t i = start;
    std::size_t digits = 0;
    long long leadingPlaces = 0;  // decimal places before the point, from the first non-zero digit
    bool seenNonZero = false;
    while (i < text.size() && IsDigit(text[i])) {
        if (text[i] != '0') seenNonZero = true;
        if (seenNonZero) ++leadingPlaces;
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            if (!seenNonZero) {
                if (text[i] != '0') seenNonZero = true;
                else --leadingPlaces;
            }
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return 0.0;

    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                if (exponent < 1'000'000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (expNegative) exponent = -exponent;
            i = j;
        }
    }

    double value = 0.0;
    const char* first = text.data() + start;
    const char* last = text.data() + i;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Only far outside the double range: the first non-zero digit's
        // decimal position tells overflow from underflow.
        value = (leadingPlaces + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != last) {
        return 0.0;  // cannot happen for the extent found above
    }
    if (used != nullptr) *used = i;
    return negative ? -value : value;
}

std::int32_t ParseCInt(std::string_view text, std::size_t* used) {
    if (used != nullptr) *used = 0;
    bool negative = false;
    std::size_t i = SkipBlanksAndSign(text, negative);
    const std::size_t firstDigit = i;
    // Accumulate the magnitude, held just past the int32 range.
    constexpr long long kCap = static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1;
    long long magnitude = 0;
    while (i < text.size() && IsDigit(text[i])) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kCap) magnitude = kCap;
        ++i;
    }
    if (i == firstDigit) return 0;
    if (used != nullptr) *used = i;
    const long long value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace rasterprep::colourfile
