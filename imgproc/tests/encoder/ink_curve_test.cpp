/*
 * Tests the ink-curve reader: ParseInkCurveRow on single lines, and LoadInkCurve on files written
 * into a test machine's driver directory. The loader skips comments and blank lines and takes the
 * first row whose leading value equals the curve id, copying up to 17 points after it. The tests
 * expect it to return 0, or kErrInkCurveRow when no row matches, or kErrInkCurveOpen when the file
 * is absent. Only the first 255 characters of a line count.
 */
#include "encoder/ink_curve.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "imgproc/rasterprep_codes.h"
#include "ink_curve_files.h"
#include "kit/test_machine.h"

namespace rasterprep {
namespace {

std::vector<std::int32_t> Values(const InkCurveRow& row) {
    // Only the first count entries were read from the line; the rest of the array is left out.
    return {row.values.begin(), row.values.begin() + static_cast<std::ptrdiff_t>(row.count)};
}

TEST(InkCurveRow, ReadsEachFieldFromItsStart) {
    struct Case {
        const char* line;
        std::vector<std::int32_t> values;
    };
    for (const Case& c : {
             // Each field is read from its first character: a sign counts, a leading letter or
             // empty field gives 0, text after the digits is ignored and out-of-range values
             // clamp. Fields past 18 are dropped.
             Case{"  3, 1,-2,+4, x7, 10", {3, 1, -2, 4, 0, 10}},
             Case{"1,,3,", {1, 0, 3, 0}},
             Case{"7", {7}},
             Case{"", {0}},
             Case{"12abc,5 6", {12, 5}},
             Case{"1,99999999999,-99999999999", {1, INT_MAX, INT_MIN}},
             Case{"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18",
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
         }) {
        EXPECT_EQ(Values(ParseInkCurveRow(c.line)), c.values) << c.line;
    }
}

class InkCurveFile : public ::testing::Test {
protected:
    // Row `curveId` of a file holding `text`: the code, and the curve.
    std::int32_t Read(const std::string& text, std::int32_t curveId, bool white = false) {
        testing::WriteInkCurveText(machine.driverDir(), white, text);
        // Filling with -1 first shows which points the loader writes; after a short row the rest
        // come back as zero, not -1.
        curve.fill(-1);
        return LoadInkCurve(white, curveId, curve);
    }

    // The curve's points, trailing zeros left out.
    std::vector<std::int32_t> Points() const {
        std::vector<std::int32_t> p(curve.begin(), curve.end());
        while (!p.empty() && p.back() == 0) p.pop_back();
        return p;
    }

    kit::TestMachine machine;
    InkCurve curve{};
};

TEST_F(InkCurveFile, SkipsCommentsAndBlankLines) {
    const std::string text = "# ink curves\n\n   \n\t\r\n#0,5\n2,7,8\n";
    EXPECT_EQ(Read(text, 0), kErrInkCurveRow);  // no blank line counts as row 0
    EXPECT_EQ(Read(text, 2), 0);
    EXPECT_EQ(Points(), (std::vector<std::int32_t>{7, 8}));
}

TEST_F(InkCurveFile, DropsTheCrOfCrLf) {
    EXPECT_EQ(Read("1,10,20\r\n3,4\r\n", 1), 0);
    EXPECT_EQ(Points(), (std::vector<std::int32_t>{10, 20}));
}

TEST_F(InkCurveFile, FirstMatchingRowWinsAndShortRowsFillZero) {
    EXPECT_EQ(Read("1,5,6,7\n1,9\n", 1), 0);
    // The second row 1 is ignored, and every point past 7 is zero.
    EXPECT_EQ(curve, (InkCurve{5, 6, 7}));
}

TEST_F(InkCurveFile, TakesAtMost17Points) {
    std::string text = "2";
    for (int i = 1; i <= 20; ++i) text += "," + std::to_string(i);
    EXPECT_EQ(Read(text + "\n", 2), 0);
    EXPECT_EQ(curve, (InkCurve{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

TEST_F(InkCurveFile, ReadsOnlyTheFirst255CharactersOfALine) {
    // Characters 252-254 are "7,8"; the line goes on with "9,10,11" and then
    // "1,42", which must neither extend the row nor become a row of its own.
    const std::string longLine = "3," + std::string(250, ' ') + "7,89,10,11" + std::string(40, ' ') + "1,42";
    ASSERT_GT(longLine.size(), 300u);
    EXPECT_EQ(Read(longLine + "\n", 3), 0);
    EXPECT_EQ(Points(), (std::vector<std::int32_t>{7, 8}));
    // The text after the first 255 characters, "1,42" included, is dropped, so the file has no row
    // 1.
    EXPECT_EQ(Read(longLine + "\n", 1), kErrInkCurveRow);
    // The next line is read as usual.
    EXPECT_EQ(Read(longLine + "\n1,5\n", 1), 0);
    EXPECT_EQ(Points(), (std::vector<std::int32_t>{5}));
}

TEST_F(InkCurveFile, MissingRowAndMissingFile) {
    EXPECT_EQ(Read("0,1\n2,3\n", 1), kErrInkCurveRow);
    EXPECT_EQ(Read("", 0), kErrInkCurveRow);
    InkCurve c{};
    EXPECT_EQ(LoadInkCurve(true, 0, c), kErrInkCurveOpen);  // only the plain file exists
}

TEST_F(InkCurveFile, WhiteReadsItsOwnFile) {
    testing::WriteInkCurveText(machine.driverDir(), false, "1,11\n");
    testing::WriteInkCurveText(machine.driverDir(), true, "1,22\n");
    InkCurve c{};
    ASSERT_EQ(LoadInkCurve(false, 1, c), 0);
    EXPECT_EQ(c[0], 11);
    ASSERT_EQ(LoadInkCurve(true, 1, c), 0);
    EXPECT_EQ(c[0], 22);
}

TEST_F(InkCurveFile, ReadsTheFilesTheDataFormatsWrite) {
    testing::WriteStandardInkCurves(machine.driverDir());
    for (std::int32_t id = 0; id < 4; ++id) {
        ASSERT_EQ(LoadInkCurve(false, id, curve), 0);
        // Point 16 of row id is id x 16 x 100 / 48 = id x 100 / 3, so 100 for row 3 and 33 for row
        // 1.
        EXPECT_EQ(curve[16], id * 100 / 3) << id;
        EXPECT_EQ(curve[8], id * 8 * 100 / 48) << id;
    }
}

}  // namespace
}  // namespace rasterprep
