// The printer's preview tables: the given anchors and the shapes.
#include <gtest/gtest.h>

#include <array>

#include "preview_tables.h"

namespace ympreader {
namespace {

// Shorthand for the shared default tables that every test here reads.
const PreviewTables& T() { return DefaultPreviewTables(); }

// Fixed colour-table entries looked up by (c, m, y) index. Zero ink is 255 in every byte, and 32
// on every axis is all zeros. Cyan at index 31 equals cyan at 32.
TEST(PreviewTables, LutAnchorRows) {
    struct Row {
        int c, m, y;
        std::array<int, 3> rgb;
    };
    const Row rows[] = {
        {0, 0, 0, {255, 255, 255}}, {32, 0, 0, {75, 210, 255}}, {0, 32, 0, {250, 15, 255}},
        {0, 0, 32, {255, 255, 42}}, {32, 32, 0, {42, 0, 255}},  {0, 32, 32, {255, 39, 4}},
        {32, 0, 32, {16, 255, 107}}, {32, 32, 32, {0, 0, 0}},   {16, 16, 16, {63, 63, 63}},
        {8, 0, 0, {140, 205, 255}},  {16, 0, 0, {91, 202, 255}},
        // A full curve value, 255, gives index 31: full ink shows the corner.
        {31, 0, 0, {75, 210, 255}},
    };
    for (const Row& r : rows) {
        const std::uint8_t* e = T().LutEntry(r.c, r.m, r.y);
        EXPECT_EQ((std::array<int, 3>{e[0], e[1], e[2]}), r.rgb) << r.c << "," << r.m << "," << r.y;
    }
}

// As the index grows, no byte may rise along the grey diagonal. Along each single axis, the byte
// that axis drives may not rise either.
TEST(PreviewTables, LutShapes) {
    for (int i = 1; i < kLutSide; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_LE(T().LutEntry(i, i, i)[ch], T().LutEntry(i - 1, i - 1, i - 1)[ch]) << i << " grey " << ch;
        }
        EXPECT_LE(T().LutEntry(i, 0, 0)[0], T().LutEntry(i - 1, 0, 0)[0]) << i;
        EXPECT_LE(T().LutEntry(0, i, 0)[1], T().LutEntry(0, i - 1, 0)[1]) << i;
        EXPECT_LE(T().LutEntry(0, 0, i)[2], T().LutEntry(0, 0, i - 1)[2]) << i;
    }
}

// Each curve is pinned at the eleven positions listed in kCurveAnchorIndex. Each must also be 0 at
// index 0, 255 at index 64, and never fall in between.
TEST(PreviewTables, CurveAnchorsAndShapes) {
    struct Named {
        const char* name;
        const Curve& curve;
        CurveAnchors anchors;
    };
    const Named curves[] = {
        {"KStep", T().kStep, {4, 8, 16, 32, 64, 96, 128, 160, 192, 224, 252}},
        {"CMCurve", T().cmCurve, {6, 12, 24, 49, 102, 151, 182, 204, 222, 239, 253}},
        {"YCurve", T().yCurve, {9, 18, 35, 66, 120, 163, 193, 215, 231, 244, 254}},
        {"WhiteCurve", T().whiteCurve, {17, 33, 60, 100, 149, 178, 200, 218, 232, 244, 254}},
        {"NoWhiteC", T().noWhiteC, {9, 18, 36, 71, 131, 173, 200, 220, 235, 246, 254}},
        {"NoWhiteM", T().noWhiteM, {10, 20, 40, 76, 134, 175, 203, 222, 235, 246, 254}},
        {"NoWhiteY", T().noWhiteY, {11, 21, 41, 75, 127, 168, 199, 220, 235, 246, 254}},
        {"KCurveHi", T().kCurveHi, {2, 4, 9, 18, 36, 55, 76, 101, 132, 179, 246}},
        {"KNoWhiteHi", T().kNoWhiteHi, {7, 14, 28, 54, 104, 146, 180, 207, 227, 242, 254}},
        {"NoWhiteCMHi", T().noWhiteCMHi, {12, 24, 47, 84, 142, 184, 210, 227, 239, 248, 254}},
        {"MixA", T().mixA, {12, 24, 46, 87, 147, 186, 211, 228, 239, 248, 254}},
        {"MixB", T().mixB, {26, 50, 88, 140, 191, 213, 226, 236, 243, 249, 254}},
        {"MixC", T().mixC, {11, 22, 44, 95, 182, 212, 226, 236, 244, 250, 255}},
        {"WhiteCurveB", T().whiteCurveB, {23, 45, 87, 155, 204, 223, 234, 241, 246, 250, 255}},
    };
    for (const Named& n : curves) {
        for (std::size_t i = 0; i < n.anchors.size(); ++i) {
            EXPECT_EQ(n.curve[static_cast<std::size_t>(kCurveAnchorIndex[i])], n.anchors[i]) << n.name << " " << i;
        }
        EXPECT_EQ(n.curve[0], 0) << n.name;
        EXPECT_EQ(n.curve[64], 255) << n.name;
        for (std::size_t i = 1; i < n.curve.size(); ++i) EXPECT_GE(n.curve[i], n.curve[i - 1]) << n.name << " " << i;
    }
    // KStep is exactly 4 x i below 64, while the end check above pins entry 64 at 255 rather than
    // 256.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(T().kStep[static_cast<std::size_t>(i)], 4 * i);
}

// Nine fixed points of the 256-entry level remap, which must never fall. Inputs 0 and 1 both map
// to 0, and only 255 reaches 255.
TEST(PreviewTables, LevelRemap) {
    const std::array<std::pair<int, int>, 9> anchors = {
        {{0, 0}, {1, 0}, {2, 1}, {16, 13}, {64, 59}, {128, 123}, {200, 197}, {254, 253}, {255, 255}}};
    for (const auto& [i, v] : anchors) EXPECT_EQ(T().levelRemap[static_cast<std::size_t>(i)], v) << i;
    for (std::size_t i = 1; i < 256; ++i) EXPECT_GE(T().levelRemap[i], T().levelRemap[i - 1]) << i;
}

// Five pinned points: level 0 gives index 0, 1 gives 16, 8 gives 32, 16 gives 40 and 64 gives 64.
// Nothing between them is checked.
TEST(PreviewTables, CubeRootIndex) {
    const std::array<std::pair<int, int>, 5> cases = {{{0, 0}, {1, 16}, {8, 32}, {16, 40}, {64, 64}}};
    for (const auto& [w, index] : cases) EXPECT_EQ(T().cubeRootIndex[static_cast<std::size_t>(w)], index) << w;
}

}  // namespace
}  // namespace ympreader
