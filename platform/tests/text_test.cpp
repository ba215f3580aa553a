/*
 * Tests the platform text layer: UTF-8/UTF-16 conversion with replacement of ill-formed input,
 * code page 1252, case-insensitive comparison, splitting of integer text, fixed-point formatting,
 * and the bounds checks and shortening applied to text before parsing or display. Each test runs a
 * table of inputs against expected outputs, and SCOPED_TRACE or a streamed value names the failing
 * row. The fixed-point test first checks its own table against printf, then switches the thread to
 * a decimal-comma locale and shows that the output does not follow it.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/integer_text.h"
#include "platform/number_text.h"
#include "platform/text_bounds.h"
#include "platform_testing/comma_locale.h"

namespace {

using qz::AnsiToUtf16;
using qz::CompareNoCase;
using qz::EqualsNoCase;
using qz::Utf16ToAnsi;
using qz::Utf16ToUtf8;
using qz::Utf8ToUtf16;

// utf8 is a C string and cannot hold an embedded NUL, so that case is tested separately.
struct UnicodePair {
    const char* utf8;
    std::u16string utf16;
};

TEST(Utf8Utf16, WellFormedTextConvertsBothWays) {
    // Rows cover one- to four-byte sequences, up to U+FFFF and, as a surrogate pair, U+10FFFF.
    const UnicodePair cases[] = {
        {"", u""},
        {"plain ASCII \\ 123", u"plain ASCII \\ 123"},
        {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", u"\u65E5\u672C\u8A9E"},
        {"\xF0\x9F\x98\x80", std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {"\xEF\xBF\xBF", std::u16string{char16_t(0xFFFF)}},
        {"\xF4\x8F\xBF\xBF", std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_TRUE(qz::IsUtf8(c.utf8));
    }
    // An embedded NUL survives both directions, because conversion goes by length, not by
    // terminator.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(withNul)), withNul);
}

// A truncated but valid prefix counts as one part, e.g. three bytes cut from a four-byte form give
// one U+FFFD. A lead byte whose next byte is out of its allowed range counts alone, and each stray
// continuation byte after it gets its own replacement.
TEST(Utf8Utf16, IllFormedUtf8BecomesOneReplacementPerMaximalPart) {
    const std::u16string fffd(1, char16_t(0xFFFD));
    const UnicodePair cases[] = {
        {"\xC3\x28", fffd + u"("},
        {"\x80", fffd},
        {"a\xBF" "b", u"a" + fffd + u"b"},
        {"\xC0\x80", fffd + fffd},                      // overlong NUL
        {"\xE0\x80\x80", fffd + fffd + fffd},           // overlong three-byte form
        {"\xED\xA0\x80", fffd + fffd + fffd},           // an encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xF5", fffd},
        {"\xE2\x82", fffd},                             // cut at the end
        {"\xE2\x82" "A", fffd + u"A"},                  // cut before an ASCII byte
        {"\xF0\x9F\x98", fffd},
        {"\xF0\x9F\x98\xC3\xA9", fffd + u"\u00E9"},     // a new lead starts anew
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.utf8)));
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_FALSE(qz::IsUtf8(c.utf8));
    }
}

// Text files are checked before a parser sees them: nesting (brackets in
// strings not counting) and line length, each named with its line; and a
// message about damaged text is one short line of UTF-8.
TEST(TextBounds, NestingAndLinesAreNamedWithTheirLine) {
    // Exactly kDeepestJsonNesting levels are allowed. Wrapping them in an object adds one and is
    // refused. Brackets inside a string, escaped quote included, do not count.
    const std::string deepest = std::string(qz::kDeepestJsonNesting, '[') + std::string(qz::kDeepestJsonNesting, ']');
    // A line of exactly kLongestTextLine bytes is allowed. One byte more is reported with its line
    // number, even on a last line without a newline.
    const std::string longest(qz::kLongestTextLine, 'x');
    const struct {
        std::string text;
        std::string problem;
        std::size_t line;  // of the problem
    } cases[] = {
        {"{\"a\": " + deepest + "}", "nesting deeper than 256 levels", 1},
        {"\n\n" + deepest, "", 0},
        {"[\"[[[\\\"[[[\", " + deepest.substr(1, deepest.size() - 2) + "]", "", 0},
        {"{}\n" + longest + "\n{}", "", 0},
        {"{}\n" + longest + "x\n{}", "a line of 4194305 bytes, more than the 4194304 a line may have", 2},
        {"{}\n{}\n" + longest + "x", "a line of 4194305 bytes, more than the 4194304 a line may have", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // line is checked only for rows that expect a problem.
        std::size_t line = 0;
        EXPECT_EQ(qz::JsonBoundsProblem(c.text, &line), c.problem);
        if (!c.problem.empty()) {
            EXPECT_EQ(line, c.line);
        }
    }
}

TEST(TextBounds, AMessageIsOneShortLineOfUtf8) {
    // At most 200 bytes are shown. Longer text is cut to 197 bytes plus "...", and the cut never
    // splits a character: 196 'a' followed by a three-byte character cannot fit 197, so it drops
    // to 196. Control bytes become spaces, and invalid bytes become U+FFFD.
    const std::string cut = std::string(196, 'a') + "\xE6\x97\xA5";  // a character across the cut
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"short", "short"},
        {"two\nlines\tand\x7f", "two lines and "},
        {"bad \xC3\x28 byte", "bad \xEF\xBF\xBD( byte"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(197, 'a') + "..."},
        {cut + "tail", std::string(196, 'a') + "..."},
        {std::string(194, 'a') + "\xE6\x97\xA5" + "tail", std::string(194, 'a') + "\xE6\x97\xA5..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 40));
        EXPECT_EQ(qz::ShortMessage(c.message), c.shown);
    }
}

// Each unpaired surrogate becomes one U+FFFD. A lead followed by a valid pair loses only the first
// lead.
TEST(Utf8Utf16, UnpairedSurrogatesBecomeReplacement) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {{char16_t(0xD800)}, fffd},
        {{char16_t(0xDC00), u'a'}, fffd + "a"},
        {{u'a', char16_t(0xD83D)}, "a" + fffd},
        {{char16_t(0xDE00), char16_t(0xD83D)}, fffd + fffd},  // trail before lead
        {{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, fffd + "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
}

// All 256 bytes map to distinct units and back. ASCII and 0xA0 to 0xFF map to the unit of the same
// value.
TEST(Cp1252, EveryByteRoundTripsThroughItsOwnCharacter) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::u16string wide = AnsiToUtf16(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(Utf16ToAnsi(wide), all);
    EXPECT_EQ(std::u16string(wide.begin(), wide.begin() + 128),
              std::u16string(all.begin(), all.begin() + 128)) << "ASCII is itself";
    for (int b = 0xA0; b < 256; ++b) EXPECT_EQ(wide[b], char16_t(b)) << "Latin-1 byte " << b;
}

// Bytes 0x80 to 0x9F map to their Windows characters. The five undefined ones map to the C1
// control of the same value and back.
TEST(Cp1252, HighControlRangeMapsAsWindowsDoes) {
    const struct {
        unsigned char byte;
        char16_t unit;
    } cases[] = {
        {0x80, 0x20AC}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x99, 0x2122},
        {0x9F, 0x0178}, {0xE9, 0x00E9},
        // Undefined in 1252: the C1 control of the same value.
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::string ansi(1, static_cast<char>(c.byte));
        EXPECT_EQ(AnsiToUtf16(ansi), std::u16string(1, c.unit));
        EXPECT_EQ(Utf16ToAnsi(std::u16string(1, c.unit)), ansi);
    }
}

// No best-fit mapping: anything outside the page becomes '?'. A surrogate pair is one character
// and one '?', and so is a lone surrogate. NUL passes through.
TEST(Cp1252, CharactersOutsideThePageBecomeOneQuestionMarkEach) {
    const struct {
        std::u16string utf16;
        std::string ansi;
    } cases[] = {
        {u"\u0100", "?"},                                    // A with macron: no best fit to 'A'
        {u"\u3042", "?"},
        {u"\u0080", "?"},                                    // 0x80 is the euro sign, not U+0080
        {u"\u2212", "?"},                                    // minus sign: no fit to '-'
        {{u'x', char16_t(0xD83D), char16_t(0xDE00), u'y'}, "x?y"},  // one character, one '?'
        {{char16_t(0xD800), u'z'}, "?z"},
        {u"caf\u00E9 \u20AC5", "caf\xE9 \x80" "5"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ansi));
        EXPECT_EQ(Utf16ToAnsi(c.utf16), c.ansi);
    }
}

// Letters fold one to one with their capitals across Latin, Cyrillic and Greek, including final
// sigma. The different rows show there is no special Turkish i, no long s to s, no ß to SS and no
// accent folding.
TEST(CaseInsensitive, LettersOfEachScriptMatchTheirCapitals) {
    const struct {
        std::u16string_view a, b;
    } equal[] = {
        {u"SOFTWARE\\Kestova", u"software\\KESTOVA"},
        {u"\u0414\u0420\u0410\u0419\u0412\u0415\u0420", u"\u0434\u0440\u0430\u0439\u0432\u0435\u0440"},  // ДРАЙВЕР / драйвер
        {u"\u0401\u0416", u"\u0451\u0436"},                   // Ё Ж / ё ж
        {u"\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3", u"\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2"},  // final sigma
        {u"\u00C6\u00D8\u00C5\u00C9", u"\u00E6\u00F8\u00E5\u00E9"},  // ÆØÅÉ / æøåé
        {u"\u0178", u"\u00FF"},                               // Ÿ / ÿ
        {u"\u0141\u00D3D\u0179", u"\u0142\u00F3d\u017A"},     // ŁÓDŹ / łódź
        {u"\u0150\u0170", u"\u0151\u0171"},                   // Ő Ű / ő ű
        {u"", u""},
    };
    for (const auto& c : equal) {
        SCOPED_TRACE(Utf16ToUtf8(c.a));
        EXPECT_TRUE(EqualsNoCase(c.a, c.b));
        EXPECT_EQ(CompareNoCase(c.a, c.b), 0);
    }
    const struct {
        std::u16string_view a, b;
    } different[] = {
        {u"\u0131", u"I"},          // dotless i stays non-ASCII
        {u"\u0130", u"i"},
        {u"\u017F", u"S"},          // long s
        {u"\u00E9", u"e"},          // no accent folding
        {u"\u00DF", u"SS"},
        {u"\u00D7", u"\u00F7"},     // multiplication and division signs are not a pair
        {u"\u3042", u"\u30A2"},     // hiragana / katakana
        {u"Kestova", u"Kestova "},
    };
    for (const auto& c : different) {
        SCOPED_TRACE(Utf16ToUtf8(c.a));
        EXPECT_FALSE(EqualsNoCase(c.a, c.b));
        EXPECT_NE(CompareNoCase(c.a, c.b), 0);
    }
}

// Letters compare by their capitals, and a string that is a prefix of the other sorts first.
TEST(CaseInsensitive, OrdersByCapitalsWithPrefixFirst) {
    EXPECT_LT(CompareNoCase(u"alpha", u"BETA"), 0);
    EXPECT_GT(CompareNoCase(u"Zeta", u"alpha"), 0);
    EXPECT_LT(CompareNoCase(u"abc", u"ABCD"), 0);
    EXPECT_GT(CompareNoCase(u"ABCD", u"abc"), 0);
    // '_' (0x5F) lies between the capitals and the small letters: comparing
    // capitals puts it after every letter.
    EXPECT_GT(CompareNoCase(u"_", u"z"), 0);
}

// Strips one sign, then a 0x or 0X prefix only when something follows it. The digits are left
// unchecked: "+-5" keeps "-5", "0x" stays decimal with digits "0x", and a leading space stays.
TEST(IntegerText, SignAndBaseSplitOffDigitsLeftAsTheyAre) {
    struct Row {
        const char* text;
        bool negative;
        int base;
        const char* digits;
    };
    const Row rows[] = {
        {"", false, 10, ""},         {"42", false, 10, "42"},   {"-42", true, 10, "42"},
        {"+42", false, 10, "42"},    {"0x1F", false, 16, "1F"}, {"-0X1f", true, 16, "1f"},
        {"0x", false, 10, "0x"},     {"-", true, 10, ""},       {"+-5", false, 10, "-5"},
        {"--5", true, 10, "-5"},     {"0x-5", false, 16, "-5"}, {" 5", false, 10, " 5"},
    };
    for (const Row& r : rows) {
        const qz::IntegerText parts = qz::SplitIntegerText(r.text);
        EXPECT_EQ(parts.negative, r.negative) << r.text;
        EXPECT_EQ(parts.base, r.base) << r.text;
        EXPECT_EQ(parts.digits, r.digits) << r.text;
    }
}

// The texts match printf's in the "C" locale digit for digit (rounding
// included), and keep the point where the thread's locale writes a comma.
TEST(FixedText, PrintfDigitsWithAPointInEveryLocale) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // 1.25, 2.5 and 3.5 are exact in binary, so they are true ties, and printf sends them to the
    // even digit.
    const std::vector<Case> cases = {
        {0.06, 2, "0.06"},     {12.34, 2, "12.34"}, {-7.0, 1, "-7.0"},    {0.0, 1, "0.0"},
        {-0.04, 1, "-0.0"},    {1.25, 1, "1.2"},    {1.35, 1, "1.4"},     {2.5, 0, "2"},
        {3.5, 0, "4"},         {1234567.891, 2, "1234567.89"},            {1e21, 0, "1000000000000000000000"},
    };
    // printf's output in the current locale is kept, for comparison after the locale switches.
    std::vector<std::string> printed;
    for (const Case& c : cases) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", c.decimals, c.value);
        printed.emplace_back(text);
        EXPECT_EQ(printed.back(), c.text) << "the table itself";
    }
    qz::testing::ScopedCommaLocale comma;
    if (!comma.available()) GTEST_SKIP() << "no decimal-comma locale can be made here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    // Proves the comma locale took effect; otherwise the comparisons below would show nothing.
    ASSERT_STREQ(probe, "0,5") << "the locale is in force";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(qz::FixedText(cases[i].value, cases[i].decimals), printed[i]) << cases[i].text;
        // The UTF-16 form is the same ASCII digits, widened byte by byte.
        EXPECT_EQ(qz::FixedText16(cases[i].value, cases[i].decimals),
                  std::u16string(printed[i].begin(), printed[i].end()));
    }
}

}  // namespace
