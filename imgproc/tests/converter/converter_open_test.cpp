/*
 * Opens and closes colour converters through the rig and checks the codes and parts that come
 * back. Each test builds a record with rig_.Print, changes a few fields and opens it with
 * rig_.Open, which gives null on failure and leaves the code in the error slot. ConverterPtr
 * closes every converter that opens. The tests cover ink-limit range checks, missing calibration
 * and white table files, which parts exist with and without white, how the white ratio and limits
 * follow from the white settings and margin, transparent line registration, and the codes from
 * closing.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "converter/colour_converter.h"
#include "converter_rig.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {
namespace {

using testing::ConverterPtr;
using testing::ConverterRig;

class ConverterOpenTest : public ::testing::Test {
protected:
    ConverterRig rig_;
};

// Percent up to 400 and curve from 1.0 to 1000.0 open. A percent of 401 or -1, a curve of 0.999 or
// 1000.5, and a NaN curve all end with kErrInkLimitRange, both with and without white.
TEST_F(ConverterOpenTest, InkLimitSettingsOutsideTheRangeEndTheOpenWith124) {
    struct Case {
        std::int32_t percent;
        float curve;
        std::int32_t code;
    };
    const Case cases[] = {
        {400, 1.0f, 0},
        {400, 1000.0f, 0},
        {401, 1.0f, kErrInkLimitRange},
        {-1, 1.0f, kErrInkLimitRange},
        {100, 0.999f, kErrInkLimitRange},
        {100, 1000.5f, kErrInkLimitRange},
        {100, std::numeric_limits<float>::quiet_NaN(), kErrInkLimitRange},
    };
    for (const Case& c : cases) {
        for (bool white : {false, true}) {
            YMPrintParam print = rig_.Print(white);
            print.inkLimit = c.percent;
            print.inkLimitCurve = c.curve;
            // The slot starts at 1, not 0, so a success must write 0 back to pass.
            int error = 1;
            const ConverterPtr converter = rig_.Open(print, 4, 8, 0, &error);
            EXPECT_EQ(error, c.code) << c.percent << " " << c.curve;
            // A converter comes back exactly when the expected code is 0.
            EXPECT_EQ(converter != nullptr, c.code == 0);
        }
    }
}

TEST_F(ConverterOpenTest, CalibrationAndWhiteTableCodesEndTheOpen) {
    YMPrintParam noCalibration = rig_.Print(true);
    // Changing the first character makes the path name a file the rig never wrote.
    noCalibration.calibrationPath[0] = 'x';
    YMPrintParam noTableFile = rig_.Print(true);
    noTableFile.white.highlight = 7;  // "QZK8n.ymw7" is not installed
    YMPrintParam noLevel = rig_.Print(true);
    // A highlight level of 0 gives the same kErrWhiteTableOpen code as a table file that is not
    // installed.
    noLevel.white.highlight = 0;
    const std::pair<YMPrintParam, std::int32_t> cases[] = {
        {noCalibration, kErrCalibrationOpen},
        {noTableFile, kErrWhiteTableOpen},
        {noLevel, kErrWhiteTableOpen},
    };
    for (const auto& [print, code] : cases) {
        // The slot starts at 0, so each failure must set its own code.
        int error = 0;
        EXPECT_EQ(rig_.Open(print, 4, 8, 0, &error), nullptr);
        EXPECT_EQ(error, code);
    }
}

// Without white, only the calibration and ink limit are built. With white, the transparent record
// and white table appear as well.
TEST_F(ConverterOpenTest, WhitePartsExistOnlyWhenWhiteIsPrinted) {
    const ConverterPtr colour = rig_.Open(rig_.Print(false));
    ASSERT_NE(colour, nullptr);
    EXPECT_NE(colour->calibration, nullptr);
    EXPECT_NE(colour->inkLimit, nullptr);
    EXPECT_EQ(colour->transparent, nullptr);
    EXPECT_EQ(colour->whiteTable, nullptr);

    YMPrintParam print = rig_.Print(true);
    // A nonzero switch of 5 is stored as on = 1 in the transparent record.
    print.transparentColorOn = 5;
    print.transparentColor = 0x00C89664;  // red 100, green 150, blue 200
    print.tolerance = 10;
    const ConverterPtr white = rig_.Open(print, 4, 8, 1);
    ASSERT_NE(white, nullptr);
    ASSERT_NE(white->transparent, nullptr);
    const YMTransparentColor& t = *white->transparent;
    EXPECT_EQ(t.on, 1);
    EXPECT_EQ(t.red, 100);
    EXPECT_EQ(t.green, 150);
    EXPECT_EQ(t.blue, 200);
    // The inner radius squared is the tolerance squared: 10 × 10 = 100.
    EXPECT_EQ(t.innerRadius2, 100);
    EXPECT_EQ(t.outerRadius2, 900);  // R = truncate(30.5)
    // The ownCopies argument of 1 passed to Open shows up as ownsCopies.
    EXPECT_EQ(t.ownsCopies, 1);
    // The white plane index equals the ink count n = 4, so it is the plane after the four inks.
    EXPECT_EQ(t.whitePlane, 4);
    // The white curve points into the calibration's white slot rather than holding its own curve.
    EXPECT_EQ(t.whiteCurve, white->calibration->slots[kCalibrationWhiteSlot].data());
    EXPECT_NE(white->whiteTable, nullptr);

    // With no white levels, the transparent record stays but no white table is loaded.
    print.white.whiteLevels = 0;
    const ConverterPtr noLevels = rig_.Open(print);
    ASSERT_NE(noLevels, nullptr);
    EXPECT_NE(noLevels->transparent, nullptr);
    EXPECT_EQ(noLevels->whiteTable, nullptr);
}

// The white ratio is maxWhite / whiteCapacity, 470 / 500 = 0.94. With a margin, the ratio and both
// limits are scaled by 0.95f: 61363 × 0.95 = 58294.85 truncates to 58294, and 26112 × 0.95 =
// 24806.4 truncates to 24806.
TEST_F(ConverterOpenTest, WhiteRatioAndLimitsWithTheMargin) {
    YMPrintParam print = rig_.Print(true);
    print.white.maxWhite = 470;
    print.white.whiteCapacity = 500;
    print.white.whiteScale = 61363;
    print.white.minWhiteScale = 26112;
    print.white.whiteMargin = 1;
    const ConverterPtr margin = rig_.Open(print);
    ASSERT_NE(margin, nullptr);
    // The exact comparison requires the factor to be the float 0.95f widened to double, not the
    // double 0.95.
    EXPECT_EQ(margin->whiteRatio, 0.94 * static_cast<double>(0.95f));
    EXPECT_NEAR(margin->whiteRatio, 0.89299998879, 1e-11);
    EXPECT_EQ(margin->whiteMaximum, 58294);
    EXPECT_EQ(margin->whiteMinimum, 24806);

    // With no margin, the ratio is 0.94 and the limits are the scales as given.
    print.white.whiteMargin = 0;
    const ConverterPtr plain = rig_.Open(print);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->whiteRatio, 0.94);
    EXPECT_EQ(plain->whiteMaximum, 61363);
    EXPECT_EQ(plain->whiteMinimum, 26112);
}

// Raw pointers are used here, because a ConverterPtr would close the converter a second time.
TEST_F(ConverterOpenTest, CloseAnswersForMissingAndBuiltConverters) {
    EXPECT_EQ(CloseYMColorConverter(nullptr), kErrConverterClose);
    EXPECT_EQ(CloseYMColorConverter(InvalidColorConverter()), kErrConverterClose);
    int error = 1;
    YMColorConverter* built = OpenYMColorConverter(rig_.Print(true), 4, 8, 0, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(CloseYMColorConverter(built), 0);

    YMColorConverter* noLimit = OpenYMColorConverter(rig_.Print(false), 4, 8, 0, &error);
    ASSERT_EQ(error, 0);
    // Both parts are reset, yet the code names the ink limit, so the ink limit check comes before
    // the calibration check.
    noLimit->inkLimit.reset();
    noLimit->calibration.reset();
    EXPECT_EQ(CloseYMColorConverter(noLimit), kErrCloseNoInkLimit);
    YMColorConverter* noSet = OpenYMColorConverter(rig_.Print(false), 4, 8, 0, &error);
    ASSERT_EQ(error, 0);
    noSet->calibration.reset();
    EXPECT_EQ(CloseYMColorConverter(noSet), kErrCloseNoCalibration);
}

TEST_F(ConverterOpenTest, LineRegistrationChecksTheSlice) {
    const ConverterPtr white = rig_.Open(rig_.Print(true), 4, 8, 1);
    const ConverterPtr colour = rig_.Open(rig_.Print(false));
    ASSERT_NE(white, nullptr);
    ASSERT_NE(colour, nullptr);
    const auto line = testing::Pixels(8, 1, 2, 3);
    EXPECT_EQ(YMSetTransparentLine(white.get(), 3, line.data()), 0);
    // With ownCopies set, the converter stores its own copy of the line, so the stored pointer
    // differs from the caller's buffer.
    EXPECT_NE(white->transparent->lines[3], line.data());              // a copy
    EXPECT_EQ(YMSetTransparentLine(colour.get(), 0, line.data()), 0);  // nothing to register
    // Slice 3 is accepted on this converter, while slices 4 and -1 are refused.
    EXPECT_EQ(YMSetTransparentLine(white.get(), 4, line.data()), kErrTransparentMissing);
    EXPECT_EQ(YMSetTransparentLine(white.get(), -1, line.data()), kErrTransparentMissing);
    EXPECT_EQ(YMSetTransparentLine(nullptr, 0, line.data()), kErrConverterMissing);
}

}  // namespace
}  // namespace rasterprep
