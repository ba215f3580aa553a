#include "converter/transparent_colour.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "converter/separate_line.h"
#include "converter_rig.h"

namespace rasterprep {
namespace {

using testing::ConstantLut;
using testing::ConverterPtr;
using testing::ConverterRig;
using testing::OneLine;

using testing::kFull;
constexpr std::int32_t kColour = 100 | 150 << 8 | 200 << 16;  // (100, 150, 200)

using testing::LineOf;

class TransparentColourTest : public ::testing::Test {
protected:
    YMPrintParam Print(bool white, bool on) const {
        YMPrintParam print = rig_.Print(white);
        print.transparentColorOn = on ? 1 : 0;
        print.transparentColor = kColour;
        print.tolerance = 10;  // r 10, R 30
        return print;
    }

    // Registers `registered` for slice 1, then separates `separated` (the
    // same line unless given) with colour planes 2000 and white 4080.
    std::vector<std::vector<std::uint16_t>> Separate(
        const YMPrintParam& print, std::vector<std::uint8_t> registered,
        const std::vector<std::uint8_t>* separated = nullptr, int ownCopies = 0) {
        const bool white = print.white.whiteUsed != 0;
        const int count = static_cast<int>(registered.size() / 3);
        const ConverterPtr converter = rig_.Open(print, 4, count, ownCopies);
        EXPECT_NE(converter, nullptr);
        if (!converter) return {};
        EXPECT_EQ(YMSetTransparentLine(converter.get(), 1, registered.data()), 0);
        // What the slot sees after the registration: a white-only engine
        // turns its line grey after registering it.
        if (separated != nullptr) {
            std::copy(separated->begin(), separated->end(), registered.begin());
        }
        std::vector<std::uint16_t> values = {2000, 2000, 2000, 2000};
        if (white) values.push_back(4080);
        const auto lut = ConstantLut(values, white);
        const int planes = white ? 5 : 4;
        auto set = OneLine(count, planes, 4);
        EXPECT_EQ(YMSeparateLine(lut.get(), registered.data(), nullptr, nullptr, count, (*set)[0],
                                 0, 0, converter.get(), 1),
                  0);
        std::vector<std::vector<std::uint16_t>> out;
        for (int p = 0; p < planes; ++p) {
            out.emplace_back((*set)[0].lines16[p], (*set)[0].lines16[p] + count);
        }
        return out;
    }

    ConverterRig rig_;
};

TEST_F(TransparentColourTest, ColoursReturnWithinRAndWhiteWithin3R) {
    const auto planes = Separate(Print(true, true), LineOf({{100, 150, 200},
                                                            {105, 155, 200},  // d2 50
                                                            {120, 150, 200},  // d2 400
                                                            {130, 150, 200},  // d2 900
                                                            {0, 0, 0}}));
    ASSERT_EQ(planes.size(), 5u);
    // Colour planes: faded by falloff[d2 x 255 / 100] / 255 before the x16 of
    // the calibration. White: falloff[d2 x 255 / 900] / 255 of 65280.
    const std::uint16_t colour[5] = {0, (225 * 2000 / 255) * 16, 32000, 32000, 32000};
    const std::uint16_t white[5] = {0, kFull * 40 / 255, kFull * 213 / 255, kFull, kFull};
    for (int x = 0; x < 5; ++x) {
        for (int p = 0; p < 4; ++p) EXPECT_EQ(planes[p][x], colour[x]) << p << "," << x;
        EXPECT_EQ(planes[4][x], white[x]) << x;
    }
}

TEST_F(TransparentColourTest, NoEffectWithTheSwitchOffOrWithoutWhite) {
    for (const auto& [white, on] : {std::pair{true, false}, {false, true}}) {
        const auto planes = Separate(Print(white, on), LineOf({{100, 150, 200}}));
        ASSERT_EQ(planes.size(), white ? 5u : 4u);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(planes[p][0], 32000) << p;
        if (white) {
            EXPECT_EQ(planes[4][0], kFull);
        }
    }
}

TEST_F(TransparentColourTest, OwnedCopiesKeepTheColoursOfTheLineBeforeItTurnsGrey) {
    // Pixel 0 is the transparent colour; pixel 1 is saturated green, whose
    // hue rows would give twice the white of the grey row.
    std::vector<fixtures::WhiteTableColumn> table = fixtures::FlatWhiteTable(100);
    for (auto& column : table) column[1] = 50;  // grey row
    rig_.InstallWhiteTable(table);
    YMPrintParam print = Print(true, true);
    print.white.inkSetCode = 1;  // as the engine passes a white-only job
    const auto original = LineOf({{100, 150, 200}, {0, 255, 0}});
    const auto grey = LineOf({{135, 135, 135}, {153, 153, 153}});

    const auto copied = Separate(print, original, &grey, 1);
    ASSERT_EQ(copied.size(), 5u);
    EXPECT_EQ(copied[4][0], 0);          // the transparent colour saw the original
    EXPECT_EQ(copied[4][1], kFull / 2);  // the white table saw the grey

    const auto referred = Separate(print, original, &grey, 0);
    ASSERT_EQ(referred.size(), 5u);
    EXPECT_NE(referred[4][0], 0);  // without copies the slot shows the grey line
}

TEST(TransparentColourRecordTest, HugeTolerancesTakeInEveryPixelWithoutOverflow) {
    YMPrintParam print{};
    print.transparentColorOn = 1;
    print.tolerance = 0x7FFFFFFF;
    std::int32_t error = 1;
    const auto colour = MakeYMTransparentColor(print, 4, 1, false, &error);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(colour->innerRadius2, std::int64_t{0x7FFFFFFF} * 0x7FFFFFFF);
    const std::uint8_t pixel[3] = {255, 255, 255};
    std::uint16_t v = 1000;
    std::uint16_t* lines[1] = {&v};
    YMFadeColorInks(*colour, TransparentDistance2(*colour, pixel), lines, 1, 0);
    EXPECT_EQ(v, 0);  // falloff[0]
}

}  // namespace
}  // namespace rasterprep
