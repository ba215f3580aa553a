// The settings display: formatters, value rules and the row lists, in the
// English table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "jobbuilder.h"
#include "jobinfo.h"
#include "platform/resources.h"
#include "platform_testing/comma_locale.h"

namespace {

using namespace jobview::info;
using ympreader::InkFigures;
using ympreader::JobSettings;

class JobInfoTest : public ::testing::Test {
protected:
    // Fixing language 1033 before every test keeps the expected labels and unit texts stable.
    void SetUp() override { qz::res::ThisModule().setLanguage(1033); }
};

TEST_F(JobInfoTest, Formatters) {
    // Volumes are given in hundredths and always keep two decimals: 1234 becomes 12.34, and 5
    // becomes 0.05.
    EXPECT_EQ(FormatCc(1234), u"12.34 cc");
    EXPECT_EQ(FormatCc(5), u"0.05 cc");
    // Print time is also in hundredths but drops trailing zeros: 250 becomes 2.5, and 300 becomes
    // 3.
    EXPECT_EQ(FormatPrintTime(250), u"x 2.5");
    EXPECT_EQ(FormatPrintTime(125), u"x 1.25");
    EXPECT_EQ(FormatPrintTime(300), u"x 3");
    // Only counts above 1 take the plural, so 0 reads "piece".
    EXPECT_EQ(FormatPrintCount(0), u"0 piece");
    EXPECT_EQ(FormatPrintCount(1), u"1 piece");
    EXPECT_EQ(FormatPrintCount(2), u"2 pieces");
    // White enhance counts in halves: 3 becomes 1.5, and 4 becomes 2.
    EXPECT_EQ(FormatWhiteEnhance(3), u"1.5");
    EXPECT_EQ(FormatWhiteEnhance(4), u"2");
    EXPECT_EQ(FormatWhiteEnhance(0), u"0");
    // The low byte is red: 0x0038220C splits into 0x0C = 12 red, 0x22 = 34 green and 0x38 = 56
    // blue.
    EXPECT_EQ(FormatRgb(0x0038220C), u"R=12, G=34, B=56");
    EXPECT_EQ(FormatPercent(85), u"85 %");
    // The byte is read as signed, so 0xFD prints as -3.
    EXPECT_EQ(FormatInt(static_cast<std::int8_t>(0xFD)), u"-3");
    EXPECT_EQ(FormatOnOff(true), u"On");
    EXPECT_EQ(FormatOnOff(false), u"Off");
    EXPECT_EQ(OrDash(false, u"x"), u"-");
}

// A toolkit sets the C library's locale from the environment; the window's
// numbers keep the point whatever that locale writes.
TEST_F(JobInfoTest, NumbersKeepThePointInADecimalCommaLocale) {
    qz::testing::ScopedCommaLocale comma;
    if (!comma.available()) GTEST_SKIP() << "no decimal-comma locale can be made here";
    // Six hundredths must still read 0.06, with a leading zero and a point.
    EXPECT_EQ(FormatCc(6), u"0.06 cc");
    EXPECT_EQ(FormatCc(1234), u"12.34 cc");
    EXPECT_EQ(FormatPrintTime(250), u"x 2.5");
    EXPECT_EQ(FormatPrintTime(125), u"x 1.25");
    EXPECT_EQ(FormatPrintTime(300), u"x 3");
    EXPECT_EQ(FormatWhiteEnhance(3), u"1.5");
}

TEST_F(JobInfoTest, PlatenHeightReadsStringByPosition) {
    // With the flag false the index is not used, and the text is Unspecified.
    EXPECT_EQ(FormatPlatenHeight(false, 0), u"Unspecified");
    struct Case {
        int index;
        std::u16string want;
    };
    // Indexes 8 and 18 give the same text, while 9 and 200 give an empty string rather than
    // failing.
    const Case cases[] = {{0, u"A "}, {7, u"H "}, {8, u"A-"}, {18, u"A-"}, {9, u""}, {200, u""}};
    for (const Case& c : cases) EXPECT_EQ(FormatPlatenHeight(true, c.index), c.want) << c.index;
}

TEST_F(JobInfoTest, MethodResolutionAndInkSetIds) {
    ympreader::DriverSettings2 d2;
    const std::pair<std::pair<int, int>, std::uint32_t> methods[] = {
        {{2, 2}, 615}, {{1, 0}, 616}, {{0, 2}, 614}, {{0, 1}, 613}, {{0, 0}, 612}};
    // Each pair sets byte14 and byte16 of the second driver block, and the five tested pairs map
    // onto ids 612 to 616.
    for (auto [bytes, want] : methods) {
        d2.byte14 = static_cast<std::uint8_t>(bytes.first);
        d2.byte16 = static_cast<std::uint8_t>(bytes.second);
        EXPECT_EQ(PrintingMethodId(d2), want);
    }
    // Resolution ids are 560 plus the code, for codes 0 to 4.
    for (int c = 0; c <= 4; ++c) EXPECT_EQ(ResolutionId(c), 560u + static_cast<unsigned>(c));

    JobSettings s;
    InkFigures ink;
    const std::pair<std::uint8_t, std::uint32_t> sets[] = {{0x11, 557}, {0x10, 555}, {0x01, 556}};
    // Ink configurations 0x11, 0x10 and 0x01 map to 557, 555 and 556.
    for (auto [config, want] : sets) {
        s.inkConfiguration = config;
        EXPECT_EQ(InkSetId(Job{s, ink, 0}), want);
    }
    s.inkConfiguration = 0x10;
    s.driver.byte12Bit1 = true;
    // With byte12Bit1 set, configuration 0x10 gives 583 instead of 555.
    EXPECT_EQ(InkSetId(Job{s, ink, 0}), 583u);
}

TEST_F(JobInfoTest, MultiplePassLabelAndSendRule) {
    JobSettings s;
    InkFigures ink;
    s.inkConfiguration = 0x01;
    s.colourMode = 3;
    // Of the tested cases, 618 appears only for configuration 0x01 with colour mode 3. Mode 2, or
    // configuration 0x11 with mode 3, gives 533.
    EXPECT_EQ(MultiplePassLabelId(Job{s, ink, 0}), 618u);
    s.colourMode = 2;
    EXPECT_EQ(MultiplePassLabelId(Job{s, ink, 0}), 533u);
    s.inkConfiguration = 0x11;
    s.colourMode = 3;
    EXPECT_EQ(MultiplePassLabelId(Job{s, ink, 0}), 533u);

    EXPECT_FALSE(HasInkUse(ink));
    // Each round sets a single field to 1, so each of the four fields counts as ink use on its
    // own.
    for (int i = 0; i < 4; ++i) {
        InkFigures one;
        std::uint32_t* fields[] = {&one.colourInkUse, &one.specialInkTotal, &one.whiteInkUse,
                                   &one.finishingFluidTotal};
        *fields[i] = 1;
        EXPECT_TRUE(HasInkUse(one)) << i;
    }
    InkFigures huge;
    huge.colourInkUse = 0xFFFFFFFF;
    huge.whiteInkUse = 1;  // a 32-bit sum would wrap to 0
    EXPECT_TRUE(HasInkUse(huge));
}

// A missing id records a failure but returns an empty string, so the test carries on.
std::u16string ValueOf(const std::vector<std::pair<int, std::u16string>>& values, int id) {
    for (const auto& [vid, text] : values) {
        if (vid == id) return text;
    }
    ADD_FAILURE() << "no value for " << id;
    return {};
}

TEST_F(JobInfoTest, WhiteEnhanceAndBorderInAColourAndWhiteJob) {
    JobSettings s;
    InkFigures ink;
    s.inkConfiguration = 0x11;
    s.colourMode = 2;
    s.driver2.byte19 = 9;
    const std::pair<int, std::pair<const char16_t*, const char16_t*>> cases[] = {
        {3, {u"1.5", u"9"}}, {4, {u"2", u"9"}}, {0, {u"0", u"-"}}};
    // byte20 is the white enhance value in halves. Row 4084 shows byte19 (9) only while byte20 is
    // nonzero, and a dash when byte20 is 0.
    for (auto [v, want] : cases) {
        s.driver2.byte20 = static_cast<std::uint8_t>(v);
        const auto values = MainRowValues(Job{s, ink, 100});
        EXPECT_EQ(ValueOf(values, 4082), want.first) << v;
        EXPECT_EQ(ValueOf(values, 4084), want.second) << v;
    }
}

std::vector<std::u16string> Labels(const std::vector<DetailRow>& rows) {
    std::vector<std::u16string> out;
    for (const DetailRow& r : rows) out.push_back(r.label);
    return out;
}
bool Has(const std::vector<DetailRow>& rows, std::u16string_view label) {
    for (const DetailRow& r : rows) {
        if (r.label == label) return true;
    }
    return false;
}
// The first row with the label wins. A missing label fails the test and yields an empty value.
std::u16string Value(const std::vector<DetailRow>& rows, std::u16string_view label) {
    for (const DetailRow& r : rows) {
        if (r.label == label) return r.value;
    }
    ADD_FAILURE() << "no row";
    return {};
}

TEST_F(JobInfoTest, DetailRowsOfAColourOnlyJob) {
    JobSettings s;
    InkFigures ink;
    s.inkConfiguration = 0x10;
    s.colourMode = 1;
    s.driver.byte25 = -3;
    const Job j{s, ink, 100};
    const auto rows = DetailRows(&j);
    // None of these white or mode rows may appear in a colour-only job.
    for (const char16_t* absent : {u"    Ink Ver in use :", u"2 Layer White :", u"Use background black color :",
                                   u"Transparent Color :", u"White Ink :", u"Mode :", u"Green Balance :"}) {
        // The failure message shows the label's first five UTF-16 units, narrowed to char.
        EXPECT_FALSE(Has(rows, absent)) << std::string(absent, absent + 5);
    }
    EXPECT_EQ(Value(rows, u"    Color Ink Volume :"), u"0");
    EXPECT_TRUE(Has(rows, u"    Double Printing :"));
    // A driver.byte25 of -3 appears under the Cyan balance label.
    EXPECT_EQ(Value(rows, u"Cyan balance :"), u"-3");
    EXPECT_EQ(Value(rows, u"Select Ink :"), u"Color Ink Only");
    // A colour-only job in colour mode 1 lists 24 rows.
    EXPECT_EQ(rows.size(), 24u);
}

TEST_F(JobInfoTest, DetailRowsOfAWhiteOnlyJob) {
    JobSettings s;
    InkFigures ink;
    s.inkConfiguration = 0x01;
    s.colourMode = 2;
    const Job j{s, ink, 100};
    const auto rows = DetailRows(&j);
    EXPECT_EQ(Value(rows, u"Select Ink :"), u"White Ink Only");
    // In a white-only job the colour ink and pass rows remain but show a dash, while the colour
    // volume and balance rows are left out.
    EXPECT_EQ(Value(rows, u"Color Ink :"), u"-");
    EXPECT_EQ(Value(rows, u"Color Multiple Pass Printing :"), u"-");
    EXPECT_FALSE(Has(rows, u"    Color Ink Volume :"));
    EXPECT_FALSE(Has(rows, u"Cyan balance :"));
    EXPECT_FALSE(Has(rows, u"Black balance :"));
    // Row 4026 of the main window is dashed as well.
    EXPECT_EQ(ValueOf(MainRowValues(j), 4026), u"-");
}

TEST_F(JobInfoTest, DetailRowsOfColourAndWhiteAndRollJobs) {
    JobSettings s;
    InkFigures ink;
    ink.whiteInkUse = 250;
    s.inkConfiguration = 0x51;  // colour, white, OG/PY extra inks
    s.colourMode = 2;
    s.printCount = 2;
    s.driver2.byte7 = -4;
    Job j{s, ink, 100};
    auto rows = DetailRows(&j);
    const std::vector<std::u16string> head = {u"Job Name :", u"Date :", u"Platen Size :", u"Platen Height :",
                                              u"Printing Method :", u"Mode :"};
    const auto labels = Labels(rows);
    // The first six labels come in this fixed order.
    EXPECT_EQ(std::vector<std::u16string>(labels.begin(), labels.begin() + 6), head);
    EXPECT_EQ(Value(rows, u"White/Color Pause :"), u"Off");
    EXPECT_EQ(Value(rows, u"Green Balance :"), u"-4");
    // A whiteInkUse of 250 hundredths is formatted as 2.50 cc.
    EXPECT_EQ(Value(rows, u"White Ink :"), u"2.50 cc");
    EXPECT_EQ(Value(rows, u"Print :"), u"2 pieces");
    // This job lists 42 rows, two of which are default-constructed separators.
    EXPECT_EQ(rows.size(), 42u);
    // Two empty separator rows.
    int empty = 0;
    for (const DetailRow& r : rows) empty += r == DetailRow{};
    EXPECT_EQ(empty, 2);

    // A roll job lists the colour volume after the ink set and dashes the
    // volume and white enhance values.
    s.colourMode = 3;
    rows = DetailRows(&j);
    // The rows are built again after colourMode becomes 3, and the colour volume row then sits at
    // index 9.
    EXPECT_EQ(Labels(rows)[9], u"    Color Ink Volume :");
    EXPECT_EQ(Value(rows, u"FF Volume Settings :"), u"-");
    EXPECT_EQ(Value(rows, u"    White Enhance :"), u"-");
    // A null job gives no rows at all.
    EXPECT_TRUE(DetailRows(nullptr).empty());
}

TEST_F(JobInfoTest, DateOfAFileInUtc) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // Forcing UTC makes the formatted date independent of the machine's time zone; the old value
    // is restored at the end.
    setenv("TZ", "UTC", 1);
    tzset();
    std::array<std::uint8_t, 32> ds{};
    // The start command follows 2432 zero bytes, and all 32 driver-setting bytes are zero.
    const auto bytes = ympreader::testing::JobBuilder()
                           .Zeros(2432)
                           .Start(0x10)
                           .DriverSettings(ds)
                           .End()
                           .Take();
    ympreader::CYmpFile file{std::span<const std::uint8_t>(bytes)};
    std::string detail;
    std::uint32_t bg = 0;
    file.Parse(detail, 0, bg, false);
    // With those bytes the date must format as the start of the Unix epoch.
    EXPECT_EQ(FormatDate(file.Settings().driver.date), u"01/01/1970 00:00");
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

}  // namespace
