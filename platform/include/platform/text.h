// Text conversion and comparison.
//
// UTF-16 text is char16_t. The "ANSI code page" is Windows-1252, fixed: one
// converter for every component, independent of the process locale.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// UTF-8 to UTF-16. Each maximal ill-formed subsequence of the input (a stray
// continuation byte, a truncated or overlong sequence, an encoded surrogate,
// a value above U+10FFFF) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Whether `text` is well-formed UTF-8 throughout (what Utf8ToUtf16 takes
// without a replacement), checked in place.
bool IsUtf8(std::string_view text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD (EF BF BD).
std::string Utf16ToUtf8(std::u16string_view utf16);

// Windows-1252 to UTF-16. Total: every byte has a character; the five bytes
// that 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// controls of the same value.
std::u16string AnsiToUtf16(std::string_view ansi);

// UTF-16 to Windows-1252. A character without a 1252 byte becomes '?', with
// no nearest-look-alike substitution; a surrogate pair is one character and
// so one '?'.
std::string Utf16ToAnsi(std::u16string_view utf16);

// The upper-case form of one UTF-16 unit over ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic, without locale; any other unit is returned
// unchanged. No non-ASCII unit maps to an ASCII letter (dotless i and long s
// stay), so ASCII names compare equal only to ASCII names.
char16_t UpperCase(char16_t c);

// Ordinal comparison of the upper-case forms, unit by unit: negative, zero or
// positive; a proper prefix sorts first.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace qz
