/*
 * Tests the white plane of the separation. It covers the white curve's floor and pure white under
 * each ink-set code, the marker colour that skips the white table, the table's percentage scaling,
 * and the white ratio, maximum and minimum limits checked for every 16-bit value against a
 * reference rule. It also covers the code returned without a white table, how the mask scales
 * colour and white, binary mode, and extra white planes. A final test shows that
 * YMSeparateLineWhite's single pass equals SeparateLineWhiteStepByStep. The fixture's Separate
 * helper opens a converter, registers the line for slice 2, separates it through a constant table,
 * and keeps the return code and the calibration's white curve for the tests to compare against.
 */
#include "converter/white_pipeline.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "converter/separate_line.h"
#include "converter_rig.h"
#include "imgproc/rasterprep_codes.h"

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
        // The same line is registered for slice 2, the slice the separation below names, so the
        // slot holds exactly the pixels being separated.
        EXPECT_EQ(YMSetTransparentLine(converter.get(), 2, rgb.data()), 0);
        const auto lut = ConstantLut(lutValues, true);
        // Five planes by default, four colours and white; the extra-plane test asks for six.
        auto set = OneLine(count, planes, 4);
        code_ = YMSeparateLine(lut.get(), rgb.data(), mask, nullptr, count, (*set)[0], 0, binary,
                               converter.get(), 2);
        // A copy of the white curve the converter actually used, so tests can compare against its
        // entries, such as entry 0 after the floor has raised it.
        whiteCurve_ = converter->calibration->slots[kCalibrationWhiteSlot];
        std::vector<std::vector<std::uint16_t>> out;
        for (int p = 0; p < planes; ++p) {
            out.emplace_back((*set)[0].lines16[p], (*set)[0].lines16[p] + count);
        }
        return out;
    }

    ConverterRig rig_;
    // Starts at 1, not 0, so it only reads as success after Separate has stored a real return
    // code.
    std::int32_t code_ = 1;
    std::array<std::uint16_t, kCalibrationEntries> whiteCurve_{};
};

TEST_F(WhitePipelineTest, PureWhiteGetsNoWhiteWhateverTheCurveFloor) {
    YMPrintParam print = rig_.Print(true);
    print.white.minWhiteScale = 20000;  // the white floor, and the white minimum
    const auto rgb = LineOf({{255, 255, 255}, {255, 255, 254}});

    // The table gives no white, so every white value here is the white curve's entry for 0. Only
    // pure white 255,255,255 is held at 0; 255,255,254 keeps the floored entry.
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

// A 0 % table would give every pixel no white. Grey 254 is the marker colour: it gets no colour
// and full white despite a table white of 2000. The other pixel gets its colours as 1000 x 16 =
// 16000 and no white.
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

// The percentage multiplies the white value and is clipped at kFull: 150 % of 50000 is 75000, cut
// to 65280. 255 % of 25000 is 63750, and 0 % gives 0. The marker pixel 254 grey keeps its value
// whatever the percentage.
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
    // Both codes truncate v x ratio the same way: 65280 gives 58294 and 2000 gives 1785. Zero
    // stays zero. Only code 2 lifts the small non-zero 1785 up to the converter's minimum; code 1
    // leaves it as it is.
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

// The limits take four values a step; against the rule one value at a time
// for every 16-bit white value, at ratios that keep the products in 32 bits
// and ones that leave it (very large, infinite, NaN, negative), both ways of
// lifting, on a run that does not start or end at a multiple of four.
TEST_F(WhitePipelineTest, WhiteLimitsFollowTheRuleForEveryValue) {
    const ConverterPtr converter = rig_.Open(rig_.Print(true));
    ASSERT_NE(converter, nullptr);
    const double ratios[] = {0.0,   0.5,    0.89299998879, 1.0,
                             1.7,   40000.0, 1e6,          1e15,
                             -1.5,  -4e4,    1e300,        -1e300,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    // The reference rule: the product is clamped to the int64 range beyond plus or minus 9e18, NaN
    // becomes 0, and otherwise the product is truncated toward zero. The result is clipped to the
    // maximum. When lifting, a non-zero value below the minimum is raised to it. Last comes the
    // 16-bit cast, which wraps. Example: ratio -1.5 and v 100 give -150, which is lifted to 26112.
    // With a maximum of 70000, ratio 1.7 and v 65000 give 110500, clipped to 70000, and the cast
    // leaves 4464.
    const auto expected = [](std::uint16_t v, double ratio, std::int64_t maximum,
                             std::int64_t minimum, bool lift) {
        const double product = v * ratio;
        std::int64_t w = 0;
        if (product >= 9.0e18) {
            w = std::numeric_limits<std::int64_t>::max();
        } else if (product <= -9.0e18) {
            w = std::numeric_limits<std::int64_t>::min();
        } else if (product == product) {
            w = static_cast<std::int64_t>(product);
        }
        if (w > maximum) w = maximum;
        else if (lift && w != 0 && w < minimum) w = minimum;
        return static_cast<std::uint16_t>(w);
    };
    // 65536 values plus three leading guard entries. Filling from 65000 lets the 16-bit cast wrap,
    // so indexes 3 to 65538 hold every 16-bit value exactly once.
    std::vector<std::uint16_t> all(65536 + 3);
    for (const double ratio : ratios) {
        for (const auto& [code, minimum, maximum] :
             {std::tuple{2, 26112, 61363}, {1, 26112, 61363}, {2, -5, 70000}, {2, 0, 0}}) {
            SCOPED_TRACE(::testing::Message() << "ratio " << ratio << ", code " << code
                                              << ", minimum " << minimum << ", maximum " << maximum);
            converter->whiteRatio = ratio;
            converter->inkSetCode = code;
            converter->whiteMinimum = minimum;
            converter->whiteMaximum = maximum;
            for (std::size_t i = 0; i < all.size(); ++i) {
                all[i] = static_cast<std::uint16_t>(i + 65000);
            }
            // The run starts at index 3, so the first three entries must come back untouched and
            // the run starts off a multiple of four.
            YMApplyWhiteLimits(*converter, all.data(), 65536, 3);
            for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(all[i], 65000 + i);  // before the start
            for (std::uint32_t v = 0; v < 65536; ++v) {
                const auto before = static_cast<std::uint16_t>(v + 65003);
                // Index v + 3 held (v + 65003) mod 65536 before the call.
                ASSERT_EQ(all[v + 3], expected(before, ratio, maximum, minimum, code != 1))
                    << "white " << before;
            }
        }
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
    // Colour scales as m / 255: 65280 x 128 / 255 = 32768 and x 254 / 255 = 65024. White goes
    // through a curve instead: 128 gives the factor 10942 / 65535, so 65280 becomes 10899.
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
    // The same thresholds as SeparateBinary, but on the 16-bit kFull. Red keeps three full planes
    // despite the ink limit.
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
    // Plane 4 is the calibrated white, halved by the 50 % table, then masked. Plane 5 skips the
    // curve, so its 12-bit 3000 is halved to 1500 and masked as it stands.
    EXPECT_EQ(planes[4][0], (whiteCurve_[2000] / 2) * 10942u / 65535u);
    EXPECT_EQ(planes[5][0], 1500u * 10942u / 65535u);  // 12-bit value, halved, masked
}

// The white steps in one pass (transparent colour off) against each step
// over the line in turn, byte for byte: ink-set codes 1-3, with and without
// the white floor, ratios below and above 1 and a white maximum that bites,
// the slice's slot empty, holding the line, or holding a copy of another
// line, with and without a mask; pixels with noise, runs, pure white, the
// marker colour and grey ramps over planes holding noise, ramps and the
// values at the ends of the calibration curves.
TEST_F(WhitePipelineTest, OnePassGivesWhatEachStepInTurnGives) {
    rig_.InstallWhiteTable(testing::VaryingWhiteTable());

    // 203 pixels is not a multiple of four. The fixed seed makes every run the same. Every 17th
    // group starts with three pure white pixels, pixel 5 of every 29 is the 254 marker, pixel 7 of
    // every 13 repeats the one before, and pixels from 150 on form a grey ramp of 0, 4, up to 208.
    constexpr int kCount = 203;
    std::mt19937 random(5);
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < kCount; ++i) {
        const auto byte = [&random] { return static_cast<std::uint8_t>(random()); };
        std::array<std::uint8_t, 3> p = {byte(), byte(), byte()};
        if (i % 17 < 3) p = {255, 255, 255};
        if (i % 29 == 5) p = {254, 254, 254};
        if (i % 13 == 7 && i > 0) std::copy_n(&rgb[rgb.size() - 3], 3, p.begin());  // runs
        if (i >= 150) p.fill(static_cast<std::uint8_t>(4 * (i - 150)));  // a grey ramp
        rgb.insert(rgb.end(), p.begin(), p.end());
    }
    // The line reversed byte by byte, so both pixel order and channel order differ. It is
    // registered for converters that keep copies, so their slot holds a line other than the one
    // separated.
    std::vector<std::uint8_t> other(rgb.rbegin(), rgb.rend());  // another line for a copied slot
    std::vector<std::uint8_t> mask(kCount);
    for (int i = 0; i < kCount; ++i) {
        mask[static_cast<std::size_t>(i)] = i % 3 == 0 ? 255 : static_cast<std::uint8_t>(random());
    }
    // Every 11th pixel takes one of the curve end values, cycling with the plane. Plane 1 is the
    // ramp i x 20. Plane 4 is full 16-bit noise, and the other planes are noise in 0 to 4080.
    const auto planeValue = [&random](int plane, int i) -> std::uint16_t {
        const std::uint16_t ends[] = {0, 1, 4079, 4080, 4081, 65280, 65535};
        if (i % 11 == 0) return ends[static_cast<std::size_t>((i / 11 + plane) % 7)];
        if (plane == 1) return static_cast<std::uint16_t>(i * 20);  // a ramp
        return static_cast<std::uint16_t>(random() % (plane == 4 ? 65536 : 4081));
    };

    int compared = 0;
    for (const int inkSet : {1, 2, 3}) {
        for (const int floor : {0, 20000}) {
            for (const int maxWhite : {60, 150}) {
                for (const int ownCopies : {0, 1}) {
                    YMPrintParam print = rig_.Print(true);
                    print.white.inkSetCode = inkSet;
                    print.white.minWhiteScale = floor;
                    print.white.maxWhite = maxWhite;
                    print.white.whiteScale = maxWhite == 60 ? 65280 : 50000;
                    const ConverterPtr converter = rig_.Open(print, 4, kCount, ownCopies);
                    ASSERT_NE(converter, nullptr);
                    // The converter lives across both values: the slot 0 pass runs before any
                    // registration, and the slot 1 pass runs after the line or its copy has been
                    // registered.
                    for (const int slot : {0, 1}) {  // 0: empty, 1: set
                        if (slot == 1) {
                            const auto& line = ownCopies != 0 ? other : rgb;
                            ASSERT_EQ(YMSetTransparentLine(converter.get(), 1, line.data()), 0);
                        }
                        for (const std::uint8_t* m : {static_cast<const std::uint8_t*>(nullptr),
                                                      static_cast<const std::uint8_t*>(mask.data())}) {
                            SCOPED_TRACE(::testing::Message()
                                         << "ink set " << inkSet << ", floor " << floor
                                         << ", max white " << maxWhite << ", copies " << ownCopies
                                         << ", slot " << slot << ", mask " << (m != nullptr));
                            auto onePass = OneLine(kCount, 5, 4);
                            auto steps = OneLine(kCount, 5, 4);
                            for (int p = 0; p < 5; ++p) {
                                for (int i = 0; i < kCount; ++i) {
                                    const std::uint16_t v = planeValue(p, i);
                                    (*onePass)[0].lines16[p][i] = v;
                                    (*steps)[0].lines16[p][i] = v;
                                }
                            }
                            // Both sets were filled with the same values, so any difference below
                            // can only come from the two code paths.
                            ASSERT_EQ(YMSeparateLineWhite(rgb.data(), m, kCount, (*onePass)[0], 0,
                                                          0, converter.get(), 1),
                                      0);
                            ASSERT_EQ(SeparateLineWhiteStepByStep(rgb.data(), m, kCount,
                                                                  (*steps)[0], 0, 0,
                                                                  converter.get(), 1),
                                      0);
                            for (int p = 0; p < 5; ++p) {
                                ASSERT_TRUE(std::equal((*onePass)[0].lines16[p],
                                                       (*onePass)[0].lines16[p] + kCount,
                                                       (*steps)[0].lines16[p]))
                                    << "plane " << p;
                            }
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    // Three ink sets, two floors, two maximums, two copy modes, two slot states and two masks give
    // 96 compared runs.
    EXPECT_EQ(compared, 3 * 2 * 2 * 2 * 2 * 2);
}

}  // namespace
}  // namespace rasterprep
