// Integers as the command lines and settings files write them.
#pragma once

#include <string_view>

namespace qz {

// An integer text split into its parts: an optional '+' or '-', then "0x" or
// "0X" followed by at least one more character for base 16, else base 10.
// The digits are not checked; each reader converts them into the type and
// range it needs.
struct IntegerText {
    bool negative = false;
    int base = 10;
    std::string_view digits;
};
IntegerText SplitIntegerText(std::string_view text);

}  // namespace qz
