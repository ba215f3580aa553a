// Time texts: what the schedule pages accept, how they show it, and the
// circulation gap and collection rules.
#include <gtest/gtest.h>

#include <string>

#include "maintenance/timetext.h"

namespace maintenance {
namespace {

constexpr int T(int hour, int minute) { return hour * 256 + minute; }

struct ParseCase {
    std::u16string_view text;
    int expected;
};

TEST(ParseTimeText, Table) {
    const ParseCase cases[] = {
        {u"", kTimeEmpty},
        // Digits only: the last four count.
        {u"800", T(8, 0)},
        {u"0800", T(8, 0)},
        {u"12345", T(23, 45)},
        {u"2359", T(23, 59)},
        {u"0", T(0, 0)},
        {u"59", T(0, 59)},
        {u"00000000000000000800", T(8, 0)},
        // One colon: either side may be empty.
        {u"8:5", T(8, 5)},
        {u":30", T(0, 30)},
        {u"8:", T(8, 0)},
        {u":", T(0, 0)},
        {u"000000000000008:05", T(8, 5)},
        // Out of range, however long the text.
        {u"24:00", kTimeOutOfRange},
        {u"12:60", kTimeOutOfRange},
        {u"2500", kTimeOutOfRange},
        {u"960", kTimeOutOfRange},
        {u"123:45", kTimeOutOfRange},
        {u"99999999999999999999", kTimeOutOfRange},
        {u"99999999999:00", kTimeOutOfRange},
        {u"00:99999999999", kTimeOutOfRange},
        // Not exactly two fields.
        {u"1:2:3", kTimeBadFields},
        {u"::", kTimeBadFields},
        {u"25:00:00", kTimeBadFields},
        // Anything but ASCII digits and colons, wherever it stands.
        {u"ab", kTimeBadCharacter},
        {u"+5", kTimeBadCharacter},
        {u"-1", kTimeBadCharacter},
        {u" 800", kTimeBadCharacter},
        {u"800 ", kTimeBadCharacter},
        {u"8.00", kTimeBadCharacter},
        {u"a:b", kTimeBadCharacter},
        {u"1:2:a", kTimeBadCharacter},
        {u"\uFF18\uFF10\uFF10", kTimeBadCharacter},  // full-width 800
        {u"\u0668\u0660\u0660", kTimeBadCharacter},  // Arabic-Indic 800
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(ParseTimeText(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(FormatTimeText, TwoDigitsEach) {
    EXPECT_EQ(FormatTimeText(T(0, 0)), u"00:00");
    EXPECT_EQ(FormatTimeText(T(8, 5)), u"08:05");
    EXPECT_EQ(FormatTimeText(T(23, 59)), u"23:59");
    // What the parser reads back is what it was given.
    for (int v : {T(0, 0), T(7, 30), T(12, 0), T(23, 59)}) EXPECT_EQ(ParseTimeText(FormatTimeText(v)), v);
}

TEST(IsCirculationGapValid, OneToSixHoursAcrossMidnight) {
    struct Case {
        int a, b;
        bool valid;
    };
    const Case cases[] = {
        {T(0, 0), T(1, 0), true},    {T(0, 0), T(6, 0), true},     {T(0, 0), T(0, 59), false},
        {T(0, 0), T(6, 1), false},   {T(23, 30), T(0, 30), true},  {T(6, 0), T(1, 0), false},
        {T(8, 0), T(8, 0), false},   {T(20, 0), T(2, 0), true},    {T(20, 0), T(2, 1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCirculationGapValid(c.a, c.b), c.valid) << c.a << " -> " << c.b;
    }
}

TEST(CollectCirculationTimes, SortedDistinctWithTheLongTime) {
    const std::array<std::u16string, kCirculationFields> fields{u"20:00", u"04:00", u"", u"08:00",
                                                                u"04:00", u"",      u"00:00", u""};
    CirculationTimes got = CollectCirculationTimes(fields, 0);
    EXPECT_EQ(got.times, (std::vector<std::u16string>{u"00:00", u"04:00", u"08:00", u"20:00"}));
    EXPECT_EQ(got.longTime, u"20:00");

    got = CollectCirculationTimes(fields, -1);
    EXPECT_EQ(got.longTime, u"*");
    // The option of an empty field names the empty text.
    got = CollectCirculationTimes(fields, 2);
    EXPECT_EQ(got.longTime, u"");
    EXPECT_EQ(got.times.size(), 4u);

    got = CollectCirculationTimes({}, -1);
    EXPECT_TRUE(got.times.empty());
}

}  // namespace
}  // namespace maintenance
