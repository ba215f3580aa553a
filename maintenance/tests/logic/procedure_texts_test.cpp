// The log file's name and the head serial number, from the texts the user
// and the printer give.
#include <gtest/gtest.h>

#include <string>

#include "maintenance/procedure_texts.h"

namespace maintenance {
namespace {

// The expected names read this stamp in UTC. Local time would make them depend on the machine's
// time zone.
constexpr std::int64_t k20251213_1845 = 1765651500;  // 2025-12-13 18:45:00 UTC

// Each UTF-16 unit is cut to a char. This is exact only for the ASCII names the tests expect.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(LogFileName, SerialPartTimeStampAndFolder) {
    // The serial keeps only its part after the fixed xxxx ("A0000000" gives "0000"). The time is
    // written as yymmdd_hhmm.
    EXPECT_EQ(Narrow(MakeLogFileName(u"/d/Logs", u"A0000000", k20251213_1845)),
              "/d/Logs/QZK-8n_xxxx0000_251213_1845.log");
    // Adding 59 seconds stays inside the same minute, so the name is identical. The folder's own
    // trailing slash is not doubled.
    EXPECT_EQ(Narrow(MakeLogFileName(u"/d/Logs/", u"A0000000", k20251213_1845 + 59)),
              "/d/Logs/QZK-8n_xxxx0000_251213_1845.log")
        << "no second separator; the minute is not rounded";
    // The part is the last four of the serial's first eight characters, or the whole serial when
    // it has fewer than four.
    const struct {
        const char16_t* serial;
        const char* part;
    } serials[] = {
        {u"AB123", "B123"},       // shorter than eight: its last four
        {u"E123456789", "4567"},  // the last four of the first eight
        {u"ABC", "ABC"},          // shorter than four: whole
        {u"", ""},
        {u"SIM00001", "0001"},
    };
    for (const auto& row : serials) {
        EXPECT_EQ(Narrow(MakeLogFileName(u"/d/Logs", row.serial, k20251213_1845)),
                  std::string("/d/Logs/QZK-8n_xxxx") + row.part + "_251213_1845.log")
            << Narrow(row.serial);
    }
}

// Every character in that part other than an ASCII letter or digit becomes an underscore, so
// slashes and dots cannot climb out of the folder. The NUL row is built with an explicit length of
// 6 so that the NUL does not end the string.
TEST(LogFileName, PrinterTextNeverLeavesTheFolder) {
    const struct {
        std::u16string serial;
        const char* part;
    } serials[] = {
        {u"A000/..x", "___x"},
        {u"XXXX..\\/", "____"},
        {u"A0-0a\u00e9Z", "0a_Z"},
        {std::u16string(u"AB\0\n12", 6), "__12"},
    };
    for (const auto& row : serials) {
        EXPECT_EQ(Narrow(MakeLogFileName(u"/d/Logs", row.serial, k20251213_1845)),
                  std::string("/d/Logs/QZK-8n_xxxx") + row.part + "_251213_1845.log");
    }
}

// A separator is added only when the text does not already end in one. An existing backslash
// counts as an ending, and an empty text becomes "/".
TEST(LogFileName, TrailingSeparatorAddedOnlyWhenMissing) {
    EXPECT_EQ(EnsureTrailingBackslash(u"/d/x"), u"/d/x/");
    EXPECT_EQ(EnsureTrailingBackslash(u"/d/x/"), u"/d/x/");
    EXPECT_EQ(EnsureTrailingBackslash(u"C:\\Logs\\"), u"C:\\Logs\\");
    EXPECT_EQ(EnsureTrailingBackslash(u""), u"/");
}

// Leading and trailing blanks are trimmed, including tab, no-break space and ideographic space.
// Full-width forms map to ASCII, and only ASCII letters are upper-cased.
TEST(HeadSerial, NormalisedToTheStoredForm) {
    const struct {
        std::u16string typed;
        std::u16string stored;
    } table[] = {
        {u"6ca1234", u"6CA1234"},
        {u"  6CA1234\t", u"6CA1234"},
        {u"\uff16\uff43\uff41\uff11\uff12\uff13\uff14", u"6CA1234"},  // full width
        {u"\u3000\u00a06wa1234\u00a0\u3000", u"6WA1234"},
        {u"6C\u00e41234", u"6C\u00e41234"},  // only ASCII letters change case
        {u"6CA 1234", u"6CA 1234"},           // inner blanks stay
        {u"", u""},
    };
    for (const auto& row : table) EXPECT_EQ(NormaliseHeadSerial(row.typed), row.stored);

    // The mapping works on at most 255 characters; longer texts stand as typed.
    const std::u16string fits = std::u16string(248, u' ') + u"6ca1234";
    const std::u16string tooLong = std::u16string(249, u' ') + u"6ca1234";
    EXPECT_EQ(NormaliseHeadSerial(fits), u"6CA1234");
    EXPECT_EQ(NormaliseHeadSerial(tooLong), tooLong);
}

// A serial fits only with seven characters: 'C' second for a colour head or 'W' for a white one,
// then an ASCII letter in either case, then four ASCII digits. The full-width row fails, so
// normalisation must come first.
TEST(HeadSerial, FormAndPrefixOfTheHead) {
    const struct {
        const char16_t* serial;
        bool white;
        bool fits;
    } table[] = {
        {u"6CA1234", false, true},  {u"6WA1234", true, true},   {u"6WA1234", false, false},
        {u"6CA1234", true, false},  {u"6CA12345", false, false}, {u"6C11234", false, false},
        {u"6CA123", false, false},  {u"6CA12Z4", false, false},  {u"6C\u00c41234", false, false},
        {u"6Ca1234", false, true},  // a letter in either case (the page upper-cases first)
        {u"6C\uff211234", false, false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(IsHeadSerialFor(row.serial, row.white), row.fits)
            << Narrow(row.serial) << (row.white ? " white" : " colour");
    }
}

}  // namespace
}  // namespace maintenance
