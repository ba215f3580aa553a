/*
 * Tests for ParseCDouble and ParseCInt, which read a number from the start of a C string and can
 * report how many characters they used. Leading blanks and a sign count toward that total. A
 * trailing 'e' without exponent digits is left unread. Text without digits reads as zero and uses
 * nothing. Doubles past the double range saturate to infinity or zero, the decimal point is '.'
 * whatever LC_NUMERIC says, and integers clamp to the int32 range.
 */
#include "colourfiles/c_number.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace rasterprep::colourfile {
namespace {

// One double case: the input, the exact value expected, and how many characters the parse must
// consume, counting leading blanks and sign.
struct DoubleCase {
    const char* text;
    double value;
    std::size_t used;
};

TEST(CNumber, ReadsDecimalAndExponentForms) {
    // Used counts include skipped blanks: "  \t+0.5,x" is two spaces, a tab, '+' and "0.5", so 7.
    // In "3e" and "3e+" only the "3" is taken, because the exponent has no digits.
    const DoubleCase cases[] = {
        {"1.25", 1.25, 4},
        {"  \t+0.5,x", 0.5, 7},
        {"-2.0", -2.0, 4},
        {"10", 10.0, 2},
        {"1.", 1.0, 2},
        {".75\r\n", 0.75, 3},
        {"2.5e1", 25.0, 5},
        {"25E-1", 2.5, 5},
        {"3e", 3.0, 1},       // an exponent needs digits
        {"3e+", 3.0, 1},
        {"1.0,11", 1.0, 3},
        {"0.1", 0.1, 3},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at 99 so that a parse which never writes the count fails the check.
        std::size_t used = 99;
        // Exact equality on doubles, so "0.1" must convert to the same double as the literal 0.1.
        EXPECT_EQ(ParseCDouble(c.text, &used), c.value);
        EXPECT_EQ(used, c.used);
    }
}

TEST(CNumber, TextWithoutDigitsReadsZeroAndTakesNothing) {
    // std::strtod would accept "nan" and "inf". Here they read as 0 with nothing used, like every
    // other text without a decimal digit.
    for (const char* text : {"", "   ", "-", "+.", ".", "abc", "nan", "inf", "e5", "\n"}) {
        SCOPED_TRACE(text);
        std::size_t used = 99;
        EXPECT_EQ(ParseCDouble(text, &used), 0.0);
        EXPECT_EQ(used, 0u);
    }
}

TEST(CNumber, HexadecimalIsNotANumberForm) {
    std::size_t used = 0;
    // The hexadecimal form is not recognised. Reading stops after the leading "0", which counts as
    // one used character.
    EXPECT_EQ(ParseCDouble("0x1p3", &used), 0.0);
    EXPECT_EQ(used, 1u);  // the "0" alone
}

TEST(CNumber, MagnitudesBeyondDoubleSaturate) {
    // 1e400 is past the largest double and reads as signed infinity. 1e-400 and 0.00001e-400 are
    // below the smallest subnormal and read as 0.
    EXPECT_EQ(ParseCDouble("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseCDouble("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseCDouble("1e-400"), 0.0);
    EXPECT_EQ(ParseCDouble("0.00001e-400"), 0.0);
}

TEST(CNumber, DecimalPointIsAPointWhateverTheLocale) {
    // Copied into a std::string because the pointer std::setlocale returns may be overwritten by
    // the next setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    // Common names for locales with a decimal comma. The first one the system accepts is kept.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            comma = name;
            break;
        }
    }
    if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(ParseCDouble("1.25"), 1.25);
    // A comma still ends the number under such a locale: "1,25" reads as 1.
    EXPECT_EQ(ParseCDouble("1,25"), 1.0);
    // EXPECT failures do not abort, so this restore runs even when a check above fails.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

struct IntCase {
    const char* text;
    std::int32_t value;
    std::size_t used;
};

TEST(CNumber, ReadsIntegersFromTheStartOfAField) {
    // Values past int32 clamp but still consume every digit: "99999999999" gives INT32_MAX with 11
    // used, and "-99999999999" gives INT32_MIN with 12 used.
    const IntCase cases[] = {
        {"17", 17, 2},
        {"  -3,4", -3, 4},
        {"+12x", 12, 3},
        {"", 0, 0},
        {"x1", 0, 0},
        {"-", 0, 0},
        {"99999999999", std::numeric_limits<std::int32_t>::max(), 11},
        {"-99999999999", std::numeric_limits<std::int32_t>::min(), 12},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), 11},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t used = 99;
        EXPECT_EQ(ParseCInt(c.text, &used), c.value);
        EXPECT_EQ(used, c.used);
    }
}

}  // namespace
}  // namespace rasterprep::colourfile
