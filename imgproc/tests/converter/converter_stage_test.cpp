/*
 * Checks that the production ColourConverter stage converts, calibrates and releases the same way
 * as the C-style converter calls. The fixture writes white.ymr, points print_'s lookup table path
 * at it and turns raw calibration on; Make then builds the stage from print_. One test compares a
 * line through the stage with YMSeparateLine on a converter opened directly. The others cover
 * ApplyCalibration bounds, the state after Release, and the codes reported by failed opens.
 */
#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "converter/colour_converter.h"
#include "converter/separate_line.h"
#include "converter_rig.h"
#include "imgproc/rasterprep_codes.h"
#include "kit/record_presets.h"
#include "lut/lookup_table_stage.h"
#include "stages/stage_table.h"

namespace rasterprep {
namespace {

using testing::ConverterPtr;
using testing::ConverterRig;
using testing::OneLine;

// A lookup table of another kind that has nothing to release. ConvertLine refuses it with
// kErrLutHandleMissing.
class OtherTable final : public LookupTable {
public:
    std::int32_t Release() override { return 0; }
};

class ConverterStageTest : public ::testing::Test {
protected:
    ConverterStageTest() {
        fixtures::WriteLutFile(fixtures::DriverDirectory() / "white.ymr", 3,
                               fixtures::GridAffineLut(5));
        print_ = rig_.Print(true);
        kit::SetText(print_.lutPath, (fixtures::DriverDirectory() / "white.ymr").string());
        print_.rawCalibrate = 1;
    }

    std::unique_ptr<ColourConverter> Make(std::int32_t& error) {
        return ProductionStages().colourConverter(ColourConverterConfig{&print_, 4, 6, false},
                                                  error);
    }

    ConverterRig rig_;
    YMPrintParam print_{};
    YMJobParam job_{};
};

TEST_F(ConverterStageTest, ConvertsLinesAsTheLinePipelineDoes) {
    std::int32_t error = 1;
    const auto stage = Make(error);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(error, 0);
    const auto table = ColorLutStage::Open(LookupTableConfig{&print_, &job_, 5}, error);
    ASSERT_NE(table, nullptr);

    // Six pixels: white, black, near-white and three mixed colours. The mask below gives each
    // pixel a full, partial or zero value.
    const std::vector<std::uint8_t> rgb = {255, 255, 255, 0,  0,  0,  254, 254, 254,
                                           10,  200, 30,  90, 90, 91, 250, 0,   128};
    const std::uint8_t mask[6] = {255, 255, 200, 100, 0, 255};
    ColourLine in;
    in.rgb = rgb.data();
    in.mask = mask;
    in.width = 6;
    in.slice = 3;
    auto viaStage = OneLine(6, 5, 4);
    // The same row is registered at slice 3 on both paths before converting, so transparency is
    // applied alike.
    EXPECT_EQ(stage->RegisterTransparentRow(3, rgb.data()), 0);
    ASSERT_EQ(stage->ConvertLine(*table, in, (*viaStage)[0]), 0);

    // Opened with 4 inks and width 6, the same numbers Make passes in its config, so both paths
    // should build the same converter.
    const ConverterPtr direct = rig_.Open(print_, 4, 6);
    ASSERT_NE(direct, nullptr);
    auto expected = OneLine(6, 5, 4);
    ASSERT_EQ(YMSetTransparentLine(direct.get(), 3, rgb.data()), 0);
    const auto* handle = table->Handle();
    // The direct call takes the stage table's own handle, so any difference can only come from the
    // converter path.
    ASSERT_EQ(
        YMSeparateLine(handle, rgb.data(), mask, nullptr, 6, (*expected)[0], 0, 0, direct.get(), 3),
        0);
    // Five planes of six samples each: the four inks, then white.
    for (int p = 0; p < 5; ++p) {
        const std::vector<std::uint16_t> got((*viaStage)[0].lines16[p],
                                             (*viaStage)[0].lines16[p] + 6);
        const std::vector<std::uint16_t> want((*expected)[0].lines16[p],
                                              (*expected)[0].lines16[p] + 6);
        EXPECT_EQ(got, want) << p;
    }

    EXPECT_EQ(stage->ConvertLine(OtherTable(), in, (*viaStage)[0]), kErrLutHandleMissing);
}

TEST_F(ConverterStageTest, CalibrationRawFlagAndRelease) {
    std::int32_t error = 1;
    const auto stage = Make(error);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->RawCalibrate(), 1);
    auto set = OneLine(6, 5, 4);
    LineRecord& line = (*set)[0];
    // Every sample of every plane starts at 4080, so any change is visible against that value.
    for (int p = 0; p < 5; ++p) std::fill_n(line.lines16[p], 6, std::uint16_t{4080});
    // With identity calibration and raw calibration on, an ink sample of 4080 becomes 65280.
    // Samples from index 4 on and the white plane keep 4080.
    ASSERT_EQ(stage->ApplyCalibration(line, 4), 0);
    EXPECT_EQ(line.lines16[2][3], 65280);
    EXPECT_EQ(line.lines16[2][4], 4080);  // beyond the width
    EXPECT_EQ(line.lines16[4][0], 4080);  // the white plane is not an ink slot
    // A width of 7 exceeds the 6-sample line, so the call is refused with the missing-converter
    // code.
    EXPECT_EQ(stage->ApplyCalibration(line, 7), kErrConverterMissing);  // wider than the line

    // Release succeeds once; a second release reports kErrConverterClose.
    EXPECT_EQ(stage->Release(), 0);
    // A released converter holds nothing: every call finds it missing.
    EXPECT_EQ(stage->RawCalibrate(), 0);
    EXPECT_EQ(stage->ApplyCalibration(line, 4), kErrConverterMissing);
    EXPECT_EQ(stage->RegisterTransparentRow(0, nullptr), kErrConverterMissing);
    EXPECT_EQ(stage->Release(), kErrConverterClose);
}

TEST_F(ConverterStageTest, FailedOpensReportTheirCode) {
    print_.inkLimit = 401;
    std::int32_t error = 0;
    EXPECT_EQ(Make(error), nullptr);
    EXPECT_EQ(error, kErrInkLimitRange);
    // A default config with no print record gives null and kErrConverterMissing.
    EXPECT_EQ(ProductionStages().colourConverter(ColourConverterConfig{}, error), nullptr);
    EXPECT_EQ(error, kErrConverterMissing);
}

}  // namespace
}  // namespace rasterprep
