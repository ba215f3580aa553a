// The eight preview converters on single pixels, with the printer's tables
// and with a colour table whose entries name their own indices.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "preview_convert.h"
#include "preview_tables.h"

namespace ympreader {
namespace {

using Bgr = std::array<int, 3>;
using ConvertFn = void (*)(const PreviewTables&, PreviewClass, const PreviewArgs&);

// One row of kAll: a label printed on failure, the converter function and the preview class it is
// called with, so that each loop over kAll covers every function under both classes.
struct Converter {
    const char* name;
    ConvertFn fn;
    PreviewClass cls;
};

// k0 and k1 are short aliases for the two preview classes, so the case tables below each fit on
// one line.
constexpr PreviewClass k0 = PreviewClass::kZero;
constexpr PreviewClass k1 = PreviewClass::kOther;

// Four converters times two classes gives eight entries; every property test loops over all of
// them.
const std::array<Converter, 8> kAll = {{
    {"NoWhite 0", ConvertPreviewNoWhite, k0},   {"Overlay 0", ConvertPreviewOverlay, k0},
    {"Under 0", ConvertPreviewUnder, k0},       {"UnderAlt 0", ConvertPreviewUnderAlt, k0},
    {"NoWhite 1", ConvertPreviewNoWhite, k1},   {"Overlay 1", ConvertPreviewOverlay, k1},
    {"Under 1", ConvertPreviewUnder, k1},       {"UnderAlt 1", ConvertPreviewUnderAlt, k1},
}};

// The inputs for one pixel. By default there is no ink, no white plane (white is empty, not zero),
// no white-only flag, a white ground and no extras. The size of colour is passed as the channel
// count.
struct Pixel {
    std::vector<std::uint8_t> colour = {0, 0, 0, 0};  // C, M, Y, K (, extras)
    std::optional<std::uint8_t> white;                // none: no white plane
    int whiteOnly = 0;
    std::uint32_t background = 0xFFFFFF;
    int extras = 0;
};

// Runs one converter on one pixel and returns its three output bytes in the order it wrote them.
// out starts as 1, 2, 3, so a converter that leaves it untouched fails any case expecting other
// bytes.
Bgr Convert(const PreviewTables& t, ConvertFn fn, PreviewClass cls, const Pixel& p) {
    std::array<std::uint8_t, 3> out{1, 2, 3};
    // The address of w is passed, so it has to live through the call. A missing plane is passed as
    // a null pointer rather than as level 0, which lets the tests tell the two apart.
    const std::uint8_t w = p.white.value_or(0);
    fn(t, cls,
       {out.data(), p.colour.data(), static_cast<int>(p.colour.size()), p.extras, p.white ? &w : nullptr, 1,
        p.whiteOnly, p.background});
    return {out[0], out[1], out[2]};
}

Bgr Convert(ConvertFn fn, PreviewClass cls, const Pixel& p) { return Convert(DefaultPreviewTables(), fn, cls, p); }

// Splits a packed ground value top byte first, the order the converters write in: 0x336699 gives
// {51, 102, 153}.
Bgr BackgroundOf(std::uint32_t bg) {
    return {static_cast<int>((bg >> 16) & 0xFF), static_cast<int>((bg >> 8) & 0xFF), static_cast<int>(bg & 0xFF)};
}

// The printer's curves with a colour table whose entry (i, j, k) is (i, j, k).
const PreviewTables& IndexTables() {
    // Built once on first use. It copies the default tables and rewrites only lut, so the curves
    // stay the printer's. Entry (i, j, k) starts at ((i x kLutSide + j) x kLutSide + k) x 3 bytes.
    static const PreviewTables t = [] {
        PreviewTables r = DefaultPreviewTables();
        for (int i = 0; i < kLutSide; ++i) {
            for (int j = 0; j < kLutSide; ++j) {
                for (int k = 0; k < kLutSide; ++k) {
                    std::uint8_t* e = r.lut.data() + static_cast<std::size_t>(((i * kLutSide + j) * kLutSide + k) * 3);
                    e[0] = static_cast<std::uint8_t>(i);
                    e[1] = static_cast<std::uint8_t>(j);
                    e[2] = static_cast<std::uint8_t>(k);
                }
            }
        }
        return r;
    }();
    return t;
}

// For each of three grounds, a pixel with no ink must show the ground exactly. This must hold both
// with a white plane at level 0 and with no white plane at all.
TEST(PreviewConvert, NoInkNoWhiteIsTheBackground) {
    for (const std::uint32_t bg : {0x000000u, 0xFFFFFFu, 0x336699u}) {
        for (const Converter& c : kAll) {
            Pixel p;
            p.background = bg;
            p.white = 0;
            EXPECT_EQ(Convert(c.fn, c.cls, p), BackgroundOf(bg)) << c.name << " " << bg;
            p.white.reset();
            EXPECT_EQ(Convert(c.fn, c.cls, p), BackgroundOf(bg)) << c.name << " no plane " << bg;
        }
    }
}

// With whiteOnly set and no white plane, every converter ignores the ink and shows the ground.
TEST(PreviewConvert, WhiteOnlyWithoutWhitePlaneFillsTheBackground) {
    for (const Converter& c : kAll) {
        Pixel p;
        p.colour = {64, 30, 20, 10};
        p.whiteOnly = 1;
        p.background = 0x336699;
        EXPECT_EQ(Convert(c.fn, c.cls, p), BackgroundOf(0x336699)) << c.name;
    }
}

// Fixed outputs at the default tables. The first two cases differ only in their ground and expect
// the same bytes, so full white hides the ground. Full black gives zeros whether or not there is
// white.
TEST(PreviewConvert, GivenCases) {
    struct Case {
        const char* name;
        ConvertFn fn;
        PreviewClass cls;
        Pixel pixel;
        Bgr expected;
    };
    // The pixel fields, in order, are colour, white, whiteOnly and background; extras stays 0.
    const Case cases[] = {
        {"full cyan under full white, black ground", ConvertPreviewUnder, k0, {{64, 0, 0, 0}, 64, 0, 0}, {255, 210, 75}},
        {"full cyan under full white, coloured ground", ConvertPreviewUnder, k0, {{64, 0, 0, 0}, 64, 0, 0x336699},
         {255, 210, 75}},
        {"full black, no white", ConvertPreviewOverlay, k0, {{0, 0, 0, 64}, 0, 0, 0x336699}, {0, 0, 0}},
        {"full black, full white", ConvertPreviewOverlay, k0, {{0, 0, 0, 64}, 64, 0, 0x336699}, {0, 0, 0}},
        {"overlay white only", ConvertPreviewOverlay, k0, {{0, 0, 0, 0}, 32, 1, 0x336699}, {211, 222, 233}},
        {"overlay white only, class 1", ConvertPreviewOverlay, k1, {{0, 0, 0, 0}, 32, 1, 0x336699}, {211, 222, 233}},
        {"overlay cyan, little white", ConvertPreviewOverlay, k0, {{64, 0, 0, 0}, 8, 0, 0}, {200, 155, 20}},
        {"overlay cyan on white", ConvertPreviewOverlay, k0, {{64, 0, 0, 0}, 0, 0, 0xFFFFFF}, {255, 210, 75}},
        {"overlay cyan on white, class 1", ConvertPreviewOverlay, k1, {{64, 0, 0, 0}, 0, 0, 0xFFFFFF},
         {255, 210, 75}},
        // Without colour the plain white curve applies, not the cube-root one.
        {"overlay no colour", ConvertPreviewOverlay, k0, {{0, 0, 0, 0}, 8, 0, 0}, {100, 100, 100}},
        {"no-white black over all", ConvertPreviewNoWhite, k0, {{2, 2, 2, 64}, {}, 0, 0xFFFFFF}, {0, 0, 0}},
        {"variant white only, full", ConvertPreviewUnderAlt, k1, {{0, 0, 0, 0}, 64, 1, 0x336699}, {255, 255, 255}},
        {"variant white only, none", ConvertPreviewUnderAlt, k1, {{0, 0, 0, 0}, 0, 1, 0x336699},
         BackgroundOf(0x336699)},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.fn, c.cls, c.pixel), c.expected) << c.name;
}

// The run with extras 0 is the reference. Setting extras to 1, 2 or 3 while colour holds only four
// bytes must not change any converter's output.
TEST(PreviewConvert, ExtrasChangeNothingOnFourChannels) {
    for (const Converter& c : kAll) {
        Pixel p;
        p.colour = {20, 30, 40, 5};
        p.white = 40;
        p.background = 0x336699;
        const Bgr plain = Convert(c.fn, c.cls, p);
        for (int extras = 1; extras < 4; ++extras) {
            p.extras = extras;
            EXPECT_EQ(Convert(c.fn, c.cls, p), plain) << c.name << " " << extras;
        }
    }
}

// White levels past full coverage count as full coverage.
TEST(PreviewConvert, WhiteAboveFullCoverage) {
    // Level 64 is full coverage here. Levels 200 and 255 must give the same bytes as 64, with and
    // without ink and for both whiteOnly settings.
    for (const Converter& c : kAll) {
        for (const std::vector<std::uint8_t>& colour :
             {std::vector<std::uint8_t>{0, 0, 0, 0}, std::vector<std::uint8_t>{20, 40, 10, 5}}) {
            for (const int whiteOnly : {0, 1}) {
                // Aggregate order: colour, white 64, whiteOnly, background 0x336699, extras 0.
                Pixel p{colour, 64, whiteOnly, 0x336699, 0};
                const Bgr full = Convert(c.fn, c.cls, p);
                p.white = 200;
                EXPECT_EQ(Convert(c.fn, c.cls, p), full) << c.name << " " << whiteOnly;
                p.white = 255;
                EXPECT_EQ(Convert(c.fn, c.cls, p), full) << c.name << " " << whiteOnly;
            }
        }
    }
}

// FoldExtraInks folds bytes 4 to 7 of an eight-byte pixel into C, M, Y and K, and extras decides
// which bytes count. Byte 6 at 64 with extras 1 adds (25, 0, 25, 0). Bytes 4 and 6 at 64 add twice
// that with extras 3, one such share with extras 2, and nothing with extras 0.
TEST(PreviewConvert, FoldExtraInks) {
    struct Case {
        std::vector<std::uint8_t> pixel;
        int extras;
        std::array<int, 4> cmyk;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 64, 0}, 1, {25, 0, 25, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 64}, 1, {0, 15, 35, 0}},
        {{0, 0, 0, 0, 64, 0, 64, 0}, 3, {50, 0, 50, 0}},
        {{0, 0, 0, 0, 64, 0, 64, 0}, 0, {0, 0, 0, 0}},
        {{1, 2, 3, 4, 64, 0, 64, 0}, 2, {26, 2, 28, 4}},
    };
    for (const Case& c : cases) {
        // 8 is the byte length of each pixel in these cases.
        const InkLevels l = FoldExtraInks(DefaultPreviewTables(), c.pixel.data(), 8, c.extras);
        EXPECT_EQ((std::array<int, 4>{l.c, l.m, l.y, l.k}), c.cmyk) << c.extras;
    }
}

// With the index table on a white ground the output names the table entry
// the converter chose: blue the yellow index, green magenta, red cyan.
TEST(PreviewConvert, TableIndices) {
    struct Case {
        const char* name;
        ConvertFn fn;
        PreviewClass cls;
        std::vector<std::uint8_t> colour;
        std::optional<std::uint8_t> white;
        Bgr expected;
    };
    // An empty white means no white plane. The table has no colour of its own, so each expected
    // byte is the index the converter looked up.
    const Case cases[] = {
        // NoWhiteC[32] = 200 -> 25. g = KStep[8] / 4 = 8: C + g = 68 gives 32,
        // M + g and Y + g = 8 give NoWhiteM[8] / 8 = 76 / 8 and 75 / 8, 9.
        {"no-white cyan", ConvertPreviewNoWhite, k0, {32, 0, 0, 0}, {}, {0, 0, 25}},
        {"no-white past the table", ConvertPreviewNoWhite, k0, {60, 0, 0, 8}, {}, {9, 9, 32}},
        {"no-white class 1 full", ConvertPreviewNoWhite, k1, {64, 0, 0, 0}, {}, {0, 0, 31}},
        // CMCurve[32] = 182: trunc(22.75 + 0.5) = 23.
        {"overlay cyan", ConvertPreviewOverlay, k0, {32, 0, 0, 0}, 64, {0, 0, 23}},
        // Class 1: LevelRemap[(2 x 147 + 182) / 3 = 158] = 154 -> 19;
        // LevelRemap[(147 + 191) / 2 = 169] = 165 -> 21.
        {"overlay class 1", ConvertPreviewOverlay, k1, {16, 0, 16, 0}, 64, {21, 0, 19}},
        {"under magenta full", ConvertPreviewUnder, k0, {0, 64, 0, 0}, 64, {0, 32, 0}},
        // M' = 255 x 0.9 = 229: index trunc(28.625 + 0.5) = 29.
        {"variant magenta at 64", ConvertPreviewUnderAlt, k0, {0, 64, 0, 0}, 64, {0, 29, 0}},
        // g = KStep[4] / 4 = 4: M + g = 67 gives 255, not scaled; C' = 24 and
        // Y' = trunc(35 x 0.9) = 31 give indices 3 and 4.
        {"variant magenta past 64", ConvertPreviewUnderAlt, k0, {0, 63, 0, 4}, 64, {4, 32, 3}},
        // (MixB + MixC)[16] = 373 / 16 = 23 x 0.9 -> 20; (191 + 364) / 24 =
        // 23 x 0.8 -> 18; (236 + 236)[40] / 16 = 29 x 0.9 -> 26.
        {"variant class 1", ConvertPreviewUnderAlt, k1, {16, 16, 40, 0}, 64, {26, 18, 20}},
        {"variant class 1 past the table", ConvertPreviewUnderAlt, k1, {65, 0, 0, 0}, 64, {0, 0, 32}},
    };
    // Only colour and white vary here; the ground stays white and whiteOnly stays 0 from Pixel's
    // defaults.
    for (const Case& c : cases) {
        Pixel p;
        p.colour = c.colour;
        p.white = c.white;
        EXPECT_EQ(Convert(IndexTables(), c.fn, c.cls, p), c.expected) << c.name;
    }
}

// Under adds the colour share and the ground share each truncated: full
// cyan under white 8 (W' = 200) picks entry (32, 7, 7); on a ground of 37,
// red is 32 x 200 / 255 + 37 x 55 / 255 = 25 + 7 (33 as one quotient).
TEST(PreviewConvert, UnderTruncatesEachShare) {
    Pixel p;
    p.colour = {64, 0, 0, 0};
    p.white = 8;
    p.background = 0x252525;
    // The ground 0x252525 is 37 in each byte. Green and blue come from entry 7: 7 x 200 / 255 = 5
    // plus 37 x 55 / 255 = 7 gives 12, where a single quotient, 3435 / 255, would give 13.
    EXPECT_EQ(Convert(IndexTables(), ConvertPreviewUnder, k0, p), (Bgr{12, 12, 32}));
}

}  // namespace
}  // namespace ympreader
