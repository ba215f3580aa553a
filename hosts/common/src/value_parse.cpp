/*
 * Turns the text of a setting value into a checked 64-bit integer, a plain decimal float, an
 * unquoted string, or single-byte ANSI text converted from UTF-8. The two number parsers return a
 * NumberStatus and write their output only on kOk, so the caller's old value survives a failure.
 * ToWindows1252 reports the first character that has no byte instead of dropping it silently.
 */
#include "hostcommon/value_parse.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/integer_text.h"
#include "platform/text.h"

namespace hostcommon {

NumberStatus ParseInteger(std::string_view text, std::int64_t& value) {
    const qz::IntegerText parts = qz::SplitIntegerText(text);
    const std::string_view digits = parts.digits;
    if (digits.empty()) return NumberStatus::kNotNumber;
    // Unsigned, so a second sign after the first is not a number.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, parts.base);
    // On overflow `end` still passes every digit, so trailing text shows.
    if (end != digits.data() + digits.size()) return NumberStatus::kNotNumber;
    // The trailing-text check comes first, so "99999999999999999999x" is kNotNumber rather than
    // kOutOfRange.
    if (ec == std::errc::result_out_of_range) return NumberStatus::kOutOfRange;
    if (ec != std::errc()) return NumberStatus::kNotNumber;
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    if (!parts.negative && magnitude > kMaxPositive) return NumberStatus::kOutOfRange;
    if (parts.negative && magnitude > kMaxPositive + 1) return NumberStatus::kOutOfRange;
    // Example: "-9223372036854775808" has magnitude 2^63, one above kMaxPositive and allowed only
    // when negative; 0 - magnitude wraps to 2^63, which becomes INT64_MIN.
    value = parts.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return NumberStatus::kOk;
}

NumberStatus ParseFloat(std::string_view text, float& value) {
    // from_chars accepts a leading '-' but not '+', so a single '+' is dropped here; "++1" still
    // fails.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return NumberStatus::kNotNumber;
    // Digits, a point and an exponent only: rules out "inf", "nan" and hex.
    for (char c : text) {
        // '+' stays allowed for exponents such as "1e+5"; a sign in any other place leaves
        // unparsed text and is rejected below.
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' ||
                        c == 'E';
        if (!ok) return NumberStatus::kNotNumber;
    }
    float parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed,
                                           std::chars_format::general);
    // Example: "1e39" is beyond float range and gives kOutOfRange.
    if (ec == std::errc::result_out_of_range) return NumberStatus::kOutOfRange;
    if (ec != std::errc() || end != text.data() + text.size()) return NumberStatus::kNotNumber;
    value = parsed;
    return NumberStatus::kOk;
}

bool UnquoteText(std::string_view value, std::string& text) {
    text.clear();
    if (value.empty() || value.front() != '"') {
        text.assign(value);
        return true;
    }
    // A lone quote, or an opening quote with no closing one, is rejected.
    if (value.size() < 2 || value.back() != '"') return false;
    value = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\')) {
            text += value[++i];
        } else if (c == '"') {
            return false;  // a quote inside must be escaped
        } else {
            text += c;
        }
    }
    return true;
}

bool ToWindows1252(std::string_view utf8, std::string& ansi, char32_t& missing) {
    const std::u16string wide = qz::Utf8ToUtf16(utf8);
    ansi = qz::Utf16ToAnsi(wide);
    // '?' stands for every character without a byte; find the first that is
    // not a real '?'.
    std::size_t unit = 0;
    for (const char byte : ansi) {
        const char16_t c = wide[unit];
        // The walk expects one ANSI byte per code point, so a high surrogate followed by another
        // unit takes two UTF-16 units: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        const bool pair = c >= 0xD800 && c <= 0xDBFF && unit + 1 < wide.size();
        if (byte == '?' && c != u'?') {
            missing = pair ? 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{wide[unit + 1]} - 0xDC00)
                           : char32_t{c};
            return false;
        }
        unit += pair ? 2 : 1;
    }
    return true;
}

}  // namespace hostcommon
