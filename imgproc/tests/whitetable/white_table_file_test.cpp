/*
 * Tests reading a white table from the driver directory. It covers the file name chosen from
 * level, X mode and eco, and the split of one text line into 14 byte fields. It also checks the
 * layout OpenYMWhiteTable builds, where each line becomes one column and field f lands in row f. A
 * failed open returns InvalidWhiteTable() with kErrWhiteTableOpen. Tables are released through
 * FreeYMWhiteTable by the TablePtr deleter. The limits checked are 64 columns and 99 characters
 * per read, with both CRLF and LF line ends.
 */
#include "whitetable/white_table_file.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "platform_testing/temp_root.h"
#include "whitetable/white_table.h"
#include "whitetable_fixtures/white_table_fixtures.h"

namespace rasterprep {
namespace {

using fixtures::WhiteTableColumn;
using Fields = std::array<std::uint8_t, kWhiteTableFields>;

// Lets unique_ptr release a table through FreeYMWhiteTable instead of delete.
struct Freer {
    void operator()(YMWhiteTable* table) const { FreeYMWhiteTable(table); }
};
using TablePtr = std::unique_ptr<YMWhiteTable, Freer>;

// ---- file names -------------------------------------------------------------

struct NameCase {
    int level;
    int xMode;
    int eco;
    const char* name;  // empty: no file
};

class WhiteTableNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(WhiteTableNameTest, ChoosesTheFileOfTheLevelXModeAndEco) {
    const NameCase& c = GetParam();
    EXPECT_EQ(WhiteTableFileName(c.level, c.xMode, c.eco), c.name);
}

// In these cases xMode 3 adds _HR, and with eco 1 also _ECO; eco has no effect with xMode 0 or 4.
// The number after ymw is not always the level: levels 1 and 4 give 5 except with HR ECO, 9 to 13
// give 9, and 0, 14 and -1 have no file.
INSTANTIATE_TEST_SUITE_P(
    Levels, WhiteTableNameTest,
    ::testing::Values(NameCase{1, 0, 1, "QZK8n.ymw5"}, NameCase{4, 4, 1, "QZK8n.ymw5"},
                      NameCase{6, 0, 0, "QZK8n.ymw6"}, NameCase{5, 3, 0, "QZK8n_HR.ymw5"},
                      NameCase{1, 3, 0, "QZK8n_HR.ymw5"}, NameCase{3, 3, 1, "QZK8n_HR_ECO.ymw3"},
                      NameCase{8, 3, 1, "QZK8n_HR_ECO.ymw8"}, NameCase{9, 0, 0, "QZK8n.ymw9"},
                      NameCase{13, 0, 0, "QZK8n.ymw9"}, NameCase{12, 3, 0, "QZK8n_HR.ymw9"},
                      NameCase{13, 3, 1, "QZK8n_HR_ECO.ymw9"}, NameCase{0, 0, 0, ""},
                      NameCase{14, 3, 1, ""}, NameCase{-1, 0, 0, ""}));

// ---- one column line ----------------------------------------------------------

Fields FieldsOf(std::initializer_list<int> values) {
    Fields f{};
    std::size_t i = 0;
    for (int v : values) f[i++] = static_cast<std::uint8_t>(v);
    return f;
}

// Each field is read as a decimal integer and stored modulo 256, so 300 becomes 44, -1 becomes 255
// and text without digits reads 0.
TEST(WhiteTableColumnTest, SplitsReadsAndKeepsLow8Bits) {
    struct Case {
        const char* line;
        Fields fields;
    };
    const Case cases[] = {
        // Fewer than 13 commas: the last text goes to field 13, the rest stay 0.
        {"10,20,30,40", FieldsOf({10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40})},
        // A comma in the first character does not split: ",5" is field 0.
        {",5,6,7,8,9,10,11,12,13,14,15,16,17,18",
         FieldsOf({0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})},
        // Decimal integers as atoi reads them, kept as their low 8 bits.
        {"300,-1, 7,x,4,5,6,7,8,9,10,11,12,13\n",
         FieldsOf({44, 255, 7, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})},
        // Field 13 is the rest of the line, further commas included.
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
         FieldsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})},
        // No comma at all: the whole line is field 13.
        {"300", FieldsOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 44})},
        {"\n", Fields{}},
        {"", Fields{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseWhiteTableColumn(c.line), c.fields) << '"' << c.line << '"';
    }
}

// ---- the file -----------------------------------------------------------------

class WhiteTableOpenTest : public ::testing::Test {
protected:
    std::filesystem::path PathOf(const char* name) const {
        return fixtures::DriverDirectory() / name;
    }

    // 8400 is stored as the table's width, while level, xMode and eco choose the file.
    // InvalidWhiteTable() marks a failed open and becomes nullptr here, so tests can check it with
    // ASSERT_NE.
    TablePtr Open(int level, int xMode, int eco, int* error) {
        YMWhiteTable* table = OpenYMWhiteTable(8400, level, RESOLUTION{xMode, 0}, eco, error);
        if (table == InvalidWhiteTable()) return nullptr;
        return TablePtr(table);
    }

    TablePtr OpenText(const std::vector<std::string>& lines,
                      qzdata::LineEnd end = qzdata::LineEnd::CrLf) {
        fixtures::WriteWhiteTableText(PathOf("QZK8n.ymw6"), lines, end);
        // Preset to 1, so a successful open must clear it.
        int error = 1;
        TablePtr table = Open(6, 0, 0, &error);
        EXPECT_EQ(error, 0);
        return table;
    }

    qz::testing::TempRoot root_;
};

TEST_F(WhiteTableOpenTest, ReadsColumnsIntoRowsAndCopiesRow2ToRow14) {
    std::vector<WhiteTableColumn> columns;
    for (int j = 0; j < 3; ++j) {
        WhiteTableColumn c;
        // Field f of column j holds 10 j + f, so every cell shows where it landed: rows[f][j].
        for (int f = 0; f < 14; ++f) c[static_cast<std::size_t>(f)] = 10 * j + f;
        columns.push_back(c);
    }
    fixtures::InstallWhiteTable("QZK8n_HR_ECO.ymw4", columns);
    int error = 1;
    const TablePtr table = Open(4, 3, 1, &error);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(table->columns, 3);
    EXPECT_EQ(table->start, 0);
    EXPECT_EQ(table->width, 8400);
    EXPECT_EQ(table->level, 4);
    EXPECT_EQ(table->resolution.xMode, 3);
    EXPECT_EQ(table->eco, 1);
    for (int j = 0; j < 3; ++j) {
        for (int r = 0; r < 14; ++r) EXPECT_EQ(table->rows[r][j], 10 * j + r) << r << "," << j;
        // The wrap row holds a copy of sector 0's row for every column read.
        EXPECT_EQ(table->rows[kWhiteRowWrap][j], table->rows[kWhiteRowSector0][j]);
    }
    // Columns past the last one read stay zero.
    EXPECT_EQ(table->rows[kWhiteRowGrey][3], 0);
}

TEST_F(WhiteTableOpenTest, LevelWithoutFileAndMissingFileGive553) {
    // Every name a stray level could map to exists; still no file is opened.
    for (const char* name :
         {"QZK8n.ymw5", "QZK8n.ymw9", "QZK8n_HR_ECO.ymw1", "QZK8n_HR_ECO.ymw9"}) {
        fixtures::InstallWhiteTable(name, fixtures::FlatWhiteTable(100));
    }
    // Levels outside 1 to 13 fail with kErrWhiteTableOpen whatever eco is, even with these
    // candidate files present.
    for (int level : {0, 14, -1}) {
        for (int eco : {0, 1}) {
            int error = 0;
            EXPECT_EQ(Open(level, 3, eco, &error), nullptr) << level;
            EXPECT_EQ(error, kErrWhiteTableOpen) << level;
        }
    }
    int error = 0;
    EXPECT_EQ(Open(7, 0, 0, &error), nullptr);  // "QZK8n.ymw7" is missing
    EXPECT_EQ(error, kErrWhiteTableOpen);
}

TEST_F(WhiteTableOpenTest, ReadsAtMost64Columns) {
    std::vector<std::string> lines;
    // Line i starts with i, so column 63's breakpoint of 63 shows the first 64 lines were read and
    // the 65th was dropped.
    for (int i = 0; i < 65; ++i) lines.push_back(std::to_string(i) + ",1,2");
    const TablePtr table = OpenText(lines);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns, 64);
    EXPECT_EQ(table->rows[kWhiteRowBreakpoint][63], 63);
}

TEST_F(WhiteTableOpenTest, ALineLongerThan99CharactersGoesOnAsTheNextColumn) {
    std::string first = "10,20,30,40,50,60,70,80,90,100,110,120,130,140";
    // The text line is 120 characters. The first 99 fill column 0, and the spaces after 140 leave
    // field 13 at 140. The remaining 21 characters are read as column 1, and "7" becomes column
    // 2's field 13.
    first.resize(99, ' ');
    std::string second = "200,201,202";
    second.resize(21, ' ');
    const TablePtr table = OpenText({first + second, "7"});
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columns, 3);
    EXPECT_EQ(table->rows[0][0], 10);
    EXPECT_EQ(table->rows[13][0], 140);
    EXPECT_EQ(table->rows[0][1], 200);
    EXPECT_EQ(table->rows[1][1], 201);
    EXPECT_EQ(table->rows[13][1], 202);
    EXPECT_EQ(table->rows[13][2], 7);
}

TEST_F(WhiteTableOpenTest, CrLfAndLfReadAlike) {
    const std::vector<std::string> lines = {"0,20,50,60,70,80,90,100,110,120,130,140,150,160",
                                            "128,80,70", "200,100,90,1"};
    const TablePtr crlf = OpenText(lines, qzdata::LineEnd::CrLf);
    const TablePtr lf = OpenText(lines, qzdata::LineEnd::Lf);
    ASSERT_NE(crlf, nullptr);
    ASSERT_NE(lf, nullptr);
    EXPECT_EQ(crlf->columns, 3);
    EXPECT_EQ(lf->columns, 3);
    EXPECT_EQ(crlf->rows, lf->rows);
    EXPECT_EQ(crlf->rows[13][2], 1);
}

TEST_F(WhiteTableOpenTest, HeadingOnlyGivesNoColumnsAndNoWhite) {
    // With no column lines the table still opens, with 0 columns, and every colour gives 0.
    const TablePtr table = OpenText({});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns, 0);
    for (const auto& rgb :
         {std::array<int, 3>{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {12, 200, 99}}) {
        EXPECT_EQ(YMWhitePercent(*table, rgb[0], rgb[1], rgb[2]), 0);
    }
}

}  // namespace
}  // namespace rasterprep
