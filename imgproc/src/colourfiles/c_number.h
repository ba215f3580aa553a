// Numbers in the text data files, read as the C library reads them in the
// "C" locale, whatever the process's LC_NUMERIC says (a host may have set a
// locale whose decimal separator is a comma).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rasterprep::colourfile {

// Leading blanks, an optional sign, digits with an optional '.' and fraction,
// and an optional exponent ('e' or 'E', optional sign, digits). Reading stops
// at the first character that does not fit; no digits at all reads as 0 with
// nothing taken. Magnitudes beyond double give an infinity of the sign, tiny
// ones 0. Hexadecimal, "inf" and "nan" forms are not numbers here.
// `used`, when given, receives the number of characters taken.
double ParseCDouble(std::string_view text, std::size_t* used = nullptr);

// Leading blanks, an optional sign, then decimal digits up to the first other
// character; no digits reads as 0 with nothing taken. Values beyond int32
// are held at its limits.
std::int32_t ParseCInt(std::string_view text, std::size_t* used = nullptr);

}  // namespace rasterprep::colourfile
