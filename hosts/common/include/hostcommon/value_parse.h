// The value forms of the settings file: integers (decimal or 0x hex, with an
// optional sign), decimal floats, and text that may be double-quoted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hostcommon {

enum class NumberStatus { kOk, kNotNumber, kOutOfRange };

// kOutOfRange when the number does not fit 64 bits; the caller checks the
// field's own range.
NumberStatus ParseInteger(std::string_view text, std::int64_t& value);

// Decimal only: no hex, no infinities, no NaN. kOutOfRange beyond float.
NumberStatus ParseFloat(std::string_view text, float& value);

// A value in double quotes loses them, with \" and \\ as escapes; any other
// value is taken as it stands. False for a quoted value that is malformed.
bool UnquoteText(std::string_view value, std::string& text);

// UTF-8 to Windows-1252. False, with the first character outside it in
// `missing`, when there is one (invalid UTF-8 counts as U+FFFD).
bool ToWindows1252(std::string_view utf8, std::string& ansi, char32_t& missing);

}  // namespace hostcommon
