// The printf conversions of a text, for checking that a translation passes
// the same arguments in the same order as its reference text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qzrc {

struct PrintfConversion {
    std::string spelling;  // as written, e.g. "%4.2f"
    std::string kind;      // what it consumes, e.g. "f"; equal kinds are interchangeable
};

// Every conversion in order. A '*' width or precision consumes an int and is
// its own entry (kind "*"); "%%" has kind "%"; a '%' not followed by a
// complete conversion has kind "?".
//
// Kinds group conversions taking the same argument type: d i → "d";
// u o x X → "u"; f F e E g G a A → "f"; c C s S p n stand for themselves; a
// length modifier (hh h l ll L j z t q w I I32 I64) prefixes the kind.
std::vector<PrintfConversion> PrintfConversions(std::u16string_view text);

}  // namespace qzrc
