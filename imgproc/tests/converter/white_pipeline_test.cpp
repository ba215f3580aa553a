#include "converter/white_pipeline.h"

#include <gtest/gtest.h>

#include "converter/converter_codes.h"
#include "converter/separate_line.h"
#include "converter_rig.h"

namespace rasterprep {
namespace {

using testing::ConstantLut;
using testing::ConverterPtr;
using testing::ConverterRig;
using testing::OneLine;

using testing::kFull;

// A line of the given pixels.
using testing::LineOf;

class WhitePipelineTest : public ::testing::Test {
protected:
    // Separates `rgb` with a four-colour converter for `print` and a
    // constant lookup table; the line's planes, or empty on failure.
    std::vector<std::vector<std::uint16_t>> Separate(const YMPrintParam& print,
                                                     const std::vector<std::uint16_t>& lutValues,
                                                     const std::vector<std::uint8_t>& rgb,
                                                     const std::uint8_t* mask = nullptr,
                                                     int binary = 0, int planes = 5) {
        const ConverterPtr converter = rig_.Open(print);
        EXPECT_NE(converter, nullptr);
        if (!converter) return {};
        const int count = static_cast<int>(rgb.size() / 3);
        EXPECT_EQ(YMSetTransparentLine(converter.get(), 2, rgb.data()), 0);
        const auto lut = ConstantLut(lutValues, true);
        auto set = OneLine(count, planes, 4);
        code_ = YMSeparateLine(lut.get(), rgb.data(), mask, nullptr, count, (*set)[0], 0, binary,
                               converter.get(), 2);
        whiteCurve_ = converter->calibration->slots[kCalibrationWhiteSlot];
        std::vector<std::vector<std::uint16_t>> out;
        for (int p = 0; p < planes; ++p) {
            out.emplace_back((*set)[0].lines16[p], (*set)[0].lines16[p] + count);
        }
        return out;
    }

    ConverterRig rig_;
    std::int32_t code_ = 1;
    std::array<std::uint16_t, kCalibrationEntries> whiteCurve_{};
};

TEST_F(WhitePipelineTest, PureWhiteGetsNoWhiteWhateverTheCurveFloor) {
    YMPrintParam print = rig_.Print(true);
    print.white.minWhiteScale = 20000;  // the white floor, and the white minimum
    const auto rgb = LineOf({{255, 255, 255}, {255, 255, 254}});

    auto planes = Separate(print, {0, 0, 0, 0, 0}, rgb);
    ASSERT_EQ(code_, 0);
    EXPECT_GE(whiteCurve_[0], 20000);         // the floor raised entry 0 ...
    EXPECT_EQ(planes[4][0], 0);               // ... yet pure white has none
    EXPECT_EQ(planes[4][1], whiteCurve_[0]);  // its neighbour keeps the floor

    print.white.inkSetCode = 1;  // white only: no floor, no minimum
    planes = Separate(print, {0, 0, 0, 0, 0}, rgb);
    ASSERT_EQ(code_, 0);
    EXPECT_EQ(whiteCurve_[0], 0);
    EXPECT_EQ(planes[4][0], 0);
    EXPECT_EQ(planes[4][1], 0);

    print.white.inkSetCode = 3;  // other codes: full white under every colour
    print.white.minWhiteScale = 0;
    planes = Separate(print, {0, 0, 0, 0, 0}, LineOf({{255, 255, 255}, {10, 10, 10}}));
    ASSERT_EQ(code_, 0);
    EXPECT_EQ(planes[4][0], 0);
    EXPECT_EQ(planes[4][1], kFull);
}

TEST_F(WhitePipelineTest, FullWhiteMarkerSkipsTheWhiteTable) {
    rig_.InstallWhiteTable(fixtures::FlatWhiteTable(0));
    const auto planes = Separate(rig_.Print(true), {1000, 1000, 1000, 1000, 2000},
                                 LineOf({{254, 254, 254}, {10, 20, 30}}));
    ASSERT_EQ(code_, 0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(planes[p][0], 0) << p;
    EXPECT_EQ(planes[4][0], kFull);  // the marker's full white, kept
    EXPECT_EQ(planes[1][1], 16000);
    EXPECT_EQ(planes[4][1], 0);  // 0 % of the table
}

TEST_F(WhitePipelineTest, WhiteTableStepScalesByThePercentage) {
    for (const auto& [percent, before, after] : {std::tuple{150, 50000, 65280},
                                                 {100, 50000, 50000},
                                                 {50, 50000, 25000},
                                                 {255, 25000, 63750},
                                                 {0, 50000, 0}}) {
        rig_.InstallWhiteTable(fixtures::FlatWhiteTable(percent));
        const ConverterPtr converter = rig_.Open(rig_.Print(true));
        ASSERT_NE(converter, nullptr);
        std::uint16_t white[2] = {static_cast<std::uint16_t>(before),
                                  static_cast<std::uint16_t>(before)};
        const auto rgb = LineOf({{1, 2, 3}, {254, 254, 254}});
        YMApplyWhiteTable(*converter->whiteTable, rgb.data(), white, 2, 0);
        EXPECT_EQ(white[0], after) << percent;
        EXPECT_EQ(white[1], before) << percent;  // the marker colour
    }
}

TEST_F(WhitePipelineTest, WhiteRatioThenMaximumThenMinimum) {
    YMPrintParam print = rig_.Print(true);
    print.white.maxWhite = 470;
    print.white.whiteCapacity = 500;
    print.white.whiteScale = 61363;
    print.white.minWhiteScale = 26112;
    print.white.whiteMargin = 1;
    for (const auto& [code, lifted] : {std::pair{2, 24806}, {1, 1785}}) {
        print.white.inkSetCode = code;
        const ConverterPtr converter = rig_.Open(print);
        ASSERT_NE(converter, nullptr);
        std::uint16_t white[4] = {65280, 2000, 0, 40000};
        YMApplyWhiteLimits(*converter, white, 4, 0);
        EXPECT_EQ(white[0], 58294) << code;
        EXPECT_EQ(white[1], lifted) << code;
        EXPECT_EQ(white[2], 0) << code;
        EXPECT_EQ(white[3], 35719) << code;  // 40000 x 0.89299998879
    }
}

TEST_F(WhitePipelineTest, NoWhiteTableEndsTheLineWith552AfterTheLimits) {
    YMPrintParam print = rig_.Print(true);
    print.white.whiteLevels = 0;
    print.white.maxWhite = 50;  // ratio 0.5
    const auto planes = Separate(print, {0, 0, 0, 0, 4080}, LineOf({{10, 20, 30}}));
    EXPECT_EQ(code_, kErrWhiteTableNone);
    EXPECT_EQ(planes[4][0], 32640);
}

TEST_F(WhitePipelineTest, MaskScalesColourLinearlyAndWhiteByItsCurve) {
    const std::uint8_t mask[4] = {0, 255, 128, 254};
    const auto planes = Separate(rig_.Print(true), {4080, 4080, 4080, 4080, 4080},
                                 LineOf({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}), mask);
    ASSERT_EQ(code_, 0);
    const std::uint16_t colour[4] = {0, kFull, 32768, 65024};
    const std::uint16_t white[4] = {0, kFull, 10899, 64694};
    for (int x = 0; x < 4; ++x) {
        for (int p = 0; p < 4; ++p) EXPECT_EQ(planes[p][x], colour[x]) << p << "," << x;
        EXPECT_EQ(planes[4][x], white[x]) << x;
    }
}

TEST_F(WhitePipelineTest, BinaryModeWithWhite) {
    YMPrintParam print = rig_.Print(true);
    print.inkLimit = 100;
    const auto planes =
        Separate(print, {0, 0, 0, 0, 0}, LineOf({{127, 127, 127}, {128, 128, 128}, {255, 0, 0}}),
                 nullptr, 1);
    ASSERT_EQ(code_, 0);
    const std::array<std::uint16_t, 5> expected[3] = {
        {kFull, 0, 0, 0, 0}, {0, 0, 0, 0, kFull}, {0, kFull, 0, kFull, kFull}};  // no ink limit
    for (int x = 0; x < 3; ++x) {
        for (int p = 0; p < 5; ++p) EXPECT_EQ(planes[p][x], expected[x][p]) << p << "," << x;
    }
}

TEST_F(WhitePipelineTest, EveryWhitePlaneGetsTableLimitsAndMaskButOnlyPlaneNIsCalibrated) {
    rig_.InstallWhiteTable(fixtures::FlatWhiteTable(50));
    const std::uint8_t mask[1] = {128};
    const auto planes =
        Separate(rig_.Print(true), {0, 0, 0, 0, 2000, 3000}, LineOf({{9, 9, 9}}), mask, 0, 6);
    ASSERT_EQ(code_, 0);
    EXPECT_EQ(planes[4][0], (whiteCurve_[2000] / 2) * 10942u / 65535u);
    EXPECT_EQ(planes[5][0], 1500u * 10942u / 65535u);  // 12-bit value, halved, masked
}

}  // namespace
}  // namespace rasterprep
