// Numbers as the windows show them: a point before the decimals, in every
// locale. The C library's printf follows the locale a toolkit may set from
// the environment; these do not.
#pragma once

#include <string>

namespace qz {

// `value` with `decimals` digits after the point, rounded as printf's "%.*f"
// rounds in the "C" locale; no grouping, a '-' for negative values.
std::string FixedText(double value, int decimals);
std::u16string FixedText16(double value, int decimals);

}  // namespace qz
