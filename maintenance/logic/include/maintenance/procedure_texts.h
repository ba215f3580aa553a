// Texts the procedures make from what the user typed and the printer said:
// the log file's path and the head serial number. Pure functions: no
// printer, no window, no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace maintenance {

// ---- Log file -------------------------------------------------------------------
// `folder` with a '/' appended unless it already ends with '/' or '\'.
std::u16string EnsureTrailingBackslash(std::u16string_view folder);

// "<folder>/QZK-8n_xxxx<part>_<yymmdd_HHMM>.log": the folder with a trailing
// separator, the letters "xxxx" as they stand, the serial part and the UTC
// time of `utcSeconds` (seconds since 1970). The serial part is the last four
// of the first eight characters of `serial` (fewer when it is shorter), with
// every character other than an ASCII letter, digit or '-' made '_', so the
// printer's text can never leave the folder or name another file.
std::u16string MakeLogFileName(std::u16string_view folder, std::u16string_view serial, std::int64_t utcSeconds);

// ---- Head serial number -------------------------------------------------------------
// Texts of this many characters or more are taken as they stand.
inline constexpr std::size_t kSerialMapLimit = 256;

// The serial as the printer stores it: full-width forms (U+FF01-U+FF5E) and
// the ideographic space made ASCII, ASCII letters upper case, then blanks
// (ASCII white space, U+00A0) trimmed at both ends. A text of kSerialMapLimit
// characters or more is returned unchanged.
std::u16string NormaliseHeadSerial(std::u16string_view text);

// Whether a normalised serial fits the head: seven characters, "6W" for a
// white head or "6C" for the others, an ASCII letter, four ASCII digits.
bool IsHeadSerialFor(std::u16string_view serial, bool whiteHead);

}  // namespace maintenance
