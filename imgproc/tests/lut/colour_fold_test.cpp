// The adjustments folded into the grid while the table opens.
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "lut/color_lut.h"
#include "lut/foldins.h"
#include "lut/grid_pass.h"
#include "lut/lut_lookup.h"
#include "platform_testing/temp_root.h"

namespace rasterprep {
namespace {

// Each axis has 17 grid points.
constexpr int kFoldPoints = 4913;  // 17 x 17 x 17

// Points are stored red-major, then green, then blue within green.
int PointIndex(int r, int g, int b) { return (r * 17 + g) * 17 + b; }

// Channels 0, 1, 2: 16 x the red, green, blue coordinate of the point (4080
// at 255); any further channel 0. Interpolating it at bytes below 240 gives
// 16 x the bytes.
std::vector<std::uint16_t> CoordinateGrid(int n) {
    // Each point holds n interleaved channel values, so the grid has n * 4913 entries.
    std::vector<std::uint16_t> grid(static_cast<std::size_t>(n) * kFoldPoints, 0);
    for (int r = 0; r < 17; ++r) {
        for (int g = 0; g < 17; ++g) {
            for (int b = 0; b < 17; ++b) {
                std::uint16_t* p = &grid[static_cast<std::size_t>(PointIndex(r, g, b) * n)];
                // The 16x factor maps byte coordinate 255 to 4080, the top value these grids use.
                p[0] = static_cast<std::uint16_t>(16 * GridCoordinate(r));
                p[1] = static_cast<std::uint16_t>(16 * GridCoordinate(g));
                p[2] = static_cast<std::uint16_t>(16 * GridCoordinate(b));
            }
        }
    }
    return grid;
}

std::vector<std::uint16_t> RandomGrid(int n) {
    // The fixed seed gives every run the same grid, and values are drawn from the table range
    // 0..4080.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> value(0, 4080);
    std::vector<std::uint16_t> grid(static_cast<std::size_t>(n) * kFoldPoints);
    for (std::uint16_t& v : grid) v = static_cast<std::uint16_t>(value(rng));
    return grid;
}

qzdata::Curve256 Identity() {
    qzdata::Curve256 c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint16_t>(4 * i);
    return c;
}

qzdata::Curve256 Shift(int k) {
    qzdata::Curve256 c{};
    for (int i = 0; i < 256; ++i) c[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(4 * std::min(255, i + 16 * k));
    return c;
}

qzdata::Curve256 Full() {
    qzdata::Curve256 c{};
    c.fill(1020);
    return c;
}

class ColourFoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths are copied with strcpy into the fixed-size char fields of YMPrintParam, so the
        // temporary paths must fit in those fields.
        const std::string lut = (fixtures::DriverDirectory() / "test.ymr").string();
        improve_ = (fixtures::DriverDirectory() / "test.ymia").string();
        std::strcpy(print_.lutPath, lut.c_str());
        std::strcpy(print_.improvePath, improve_.c_str());
    }

    // Writes `grid` as a table of the kind the job needs.
    void WriteTable(const std::vector<std::uint16_t>& grid) {
        // Kind 3 is written when the job uses white and kind 2 otherwise, so the file matches what
        // the open expects for that job.
        const std::int32_t kind = print_.white.whiteUsed != 0 ? 3 : 2;
        fixtures::WriteLutFile(print_.lutPath, kind, grid);
    }

    // The grid after the open, or empty with the code in *error.
    std::vector<std::uint16_t> OpenGrid(int n, int* error) {
        YMColorLutHandle* handle = OpenYMColorLut(print_, job_, n, error);
        // An open that fails is recognised by comparing with InvalidLutHandle(), not with null.
        if (handle == InvalidLutHandle()) return {};
        const std::uint16_t* grid = handle->table->grid.get();
        // The grid is copied out before the handle is closed, so the returned vector does not
        // depend on the handle.
        std::vector<std::uint16_t> out(grid, grid + static_cast<std::size_t>(n) * kFoldPoints);
        EXPECT_EQ(CloseYMColorLut(handle), 0);
        return out;
    }

    std::vector<std::uint16_t> OpenGrid(int n) {
        int error = 1;
        std::vector<std::uint16_t> grid = OpenGrid(n, &error);
        EXPECT_EQ(error, 0);
        return grid;
    }

    qz::testing::TempRoot root_;
    std::string improve_;
    YMPrintParam print_{};
    YMJobParam job_{};
};

TEST_F(ColourFoldTest, FailuresHaveTheirCodes) {
    WriteTable(CoordinateGrid(4));
    struct Case {
        const char* what;
        std::int32_t contrast, saturation, brightness, expected;
    };
    // Neither an Improve nor a Chroma file is present.
    const Case cases[] = {
        {"all zero", 0, 0, 0, 0},
        {"contrast, no file", 10, 0, 0, kErrImproveOpen},
        {"saturation 41", 0, 41, 0, kErrLutSaturation},
        {"saturation -1", 0, -1, 0, kErrLutSaturation},
        {"saturation, no file", 0, 10, 0, kErrChromaOpen},
        {"brightness 41", 0, 0, 41, kErrBrightness},
        {"brightness -1", 0, 0, -1, kErrBrightness},
        {"brightness 40", 0, 0, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        print_.contrast = c.contrast;
        print_.saturation = c.saturation;
        print_.brightness = c.brightness;
        int error = 1;
        const std::vector<std::uint16_t> grid = OpenGrid(4, &error);
        EXPECT_EQ(error, c.expected);
        // Only cases with brightness 0 should leave the coordinate grid unchanged, because
        // brightness 40 moves the points.
        if (c.expected == 0 && c.brightness == 0) {
            EXPECT_EQ(grid, CoordinateGrid(4));
        }
    }
}

TEST_F(ColourFoldTest, FoldsNeedATable) {
    EXPECT_EQ(ApplyYMContrast(nullptr, Identity()), kErrContrastTable);
    // A default-constructed table counts as having no grid, just like a null pointer, for both
    // folds.
    YMColorLut empty;
    EXPECT_EQ(ApplyYMContrast(&empty, Identity()), kErrContrastTable);
    EXPECT_EQ(ApplyYMBrightness(nullptr, 10), kErrBrightness);
    EXPECT_EQ(ApplyYMBrightness(&empty, 10), kErrBrightness);
}

// Contrast 10 with T1[i] = 4 min(255, i + 16): each point takes the values of
// the next point along every axis.
TEST_F(ColourFoldTest, ContrastMovesPointsAlongTheCurve) {
    const std::vector<std::uint16_t> before = RandomGrid(4);
    WriteTable(before);
    // Contrast 10 selects T1 exactly. T1 moves byte i to i + 16, which is one grid step, so each
    // point takes the old values of its neighbour one step up every axis. The top points stay at
    // 16 because of the min(255, ...) cap.
    fixtures::WriteImproveFile(improve_, {Shift(0), Shift(1), Shift(2), Shift(3), Shift(4)});
    print_.contrast = 10;
    const std::vector<std::uint16_t> after = OpenGrid(4);
    ASSERT_EQ(after.size(), before.size());
    for (int r = 0; r < 17; ++r) {
        for (int g = 0; g < 17; ++g) {
            for (int b = 0; b < 17; ++b) {
                const int to = PointIndex(r, g, b);
                const int from = PointIndex(std::min(r + 1, 16), std::min(g + 1, 16), std::min(b + 1, 16));
                for (int c = 0; c < 4; ++c) {
                    ASSERT_EQ(after[static_cast<std::size_t>(to * 4 + c)], before[static_cast<std::size_t>(from * 4 + c)])
                        << r << "," << g << "," << b << " channel " << c;
                }
            }
        }
    }
}

TEST_F(ColourFoldTest, IdentityFilesKeepTheGridAtEveryLevel) {
    const std::vector<std::uint16_t> before = RandomGrid(5);
    const qzdata::Curve256 id = Identity();
    // With an identity curve at every level, contrast and saturation must leave the grid bit for
    // bit. With white, the double saturation pass is also exercised.
    fixtures::WriteImproveFile(improve_, {id, id, id, id, id});
    fixtures::InstallChromaFile({id, id, id, id});
    for (int white = 0; white <= 1; ++white) {
        print_.white.whiteUsed = white;
        print_.blackOff = white;  // with white: the double pass
        WriteTable(before);
        // With white, only every third level is opened.
        for (int level = 1; level <= 40; level += white != 0 ? 3 : 1) {
            SCOPED_TRACE(testing::Message() << "white " << white << " level " << level);
            print_.contrast = level;
            print_.saturation = level;
            ASSERT_EQ(OpenGrid(5), before);
        }
    }
}

// The Chroma example chained through the table: (128, 64, 32) goes to
// (624, 140, 0) / 4 = (156, 35, 0).
TEST_F(ColourFoldTest, SaturationSinglePass) {
    // With full Chroma curves at saturation 10, point (8, 4, 2) is the byte colour (128, 64, 32).
    // YMAdjustChroma takes it to (624, 140, 0), which is (156, 35, 0) as bytes, or (2496, 560, 0)
    // at 16x. The fourth channel is left at 0.
    WriteTable(CoordinateGrid(4));
    const qzdata::Curve256 full = Full();
    fixtures::InstallChromaFile({full, full, full, full});
    print_.saturation = 10;
    const std::vector<std::uint16_t> grid = OpenGrid(4);
    ASSERT_FALSE(grid.empty());
    const std::uint16_t* p = &grid[static_cast<std::size_t>(PointIndex(8, 4, 2) * 4)];
    EXPECT_NEAR(p[0], 2496, 1);
    EXPECT_NEAR(p[1], 560, 1);
    EXPECT_NEAR(p[2], 0, 1);
    EXPECT_EQ(p[3], 0);
    const std::vector<std::uint16_t> before = CoordinateGrid(4);
    for (int r = 0; r < 17; ++r) {
        for (int g = 0; g < 17; ++g) {
            for (int b = 0; b < 17; ++b) {
                const std::size_t at = static_cast<std::size_t>(PointIndex(r, g, b) * 4);
                // Greys keep every channel, and a channel whose axis coordinate is 255 stays at
                // 4080.
                if (r == g && g == b) {
                    for (int c = 0; c < 4; ++c) ASSERT_EQ(grid[at + c], before[at + c]) << r;
                }
                if (r == 16) {
                    ASSERT_EQ(grid[at], 4080);
                }
                if (g == 16) {
                    ASSERT_EQ(grid[at + 1], 4080);
                }
                if (b == 16) {
                    ASSERT_EQ(grid[at + 2], 4080);
                }
            }
        }
    }
}

TEST_F(ColourFoldTest, SaturationDoublePassWithWhiteAndBlackOff) {
    print_.white.whiteUsed = 1;
    print_.blackOff = 1;
    WriteTable(CoordinateGrid(5));
    const qzdata::Curve256 full = Full();
    fixtures::InstallChromaFile({full, full, full, full});
    print_.saturation = 10;
    const std::vector<std::uint16_t> grid = OpenGrid(5);
    ASSERT_FALSE(grid.empty());
    // After the double pass, the same point ends at 2688 in channel 0 and 0 in the other channels.
    // This differs from the single-pass result of 2496 and 560.
    const std::uint16_t* p = &grid[static_cast<std::size_t>(PointIndex(8, 4, 2) * 5)];
    EXPECT_NEAR(p[0], 2688, 1);
    EXPECT_NEAR(p[1], 0, 1);
    EXPECT_NEAR(p[2], 0, 1);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[4], 0);
}

// The double pass reads the level-15 curve itself; its failure is the open's.
TEST(SaturationTwice, FailsWithTheCodeOfItsOwnRead) {
    qz::testing::TempRoot root;
    std::vector<std::uint16_t> grid = CoordinateGrid(5);
    const std::vector<std::uint16_t> before = grid;
    // With no Chroma file, the call fails with the open code. A file one byte short fails with the
    // curve code. In both cases the grid is left as it was.
    EXPECT_EQ(ApplyYMSaturationTwice(grid.data(), Full(), 5), kErrChromaOpen);
    qzdata::Bytes bytes = qzdata::ChromaFileBytes({Full(), Full(), Full(), Full()});
    bytes.resize(bytes.size() - 1);
    fixtures::WriteBytes(fixtures::DriverDirectory() / "QZK8n.ymcp", bytes);
    EXPECT_EQ(ApplyYMSaturationTwice(grid.data(), Full(), 5), kErrChromaCurve);
    EXPECT_EQ(grid, before);
}

TEST_F(ColourFoldTest, BrightnessMovesPointsToTheControlPoints) {
    WriteTable(CoordinateGrid(4));
    // Brightness 40 moves channel 0 of each point to 16 x the level-40 control point for its red
    // index. Index 1 gives 21, so 336. Index 8 gives 163, so 2608. Index 16 gives 255, so 4080.
    print_.brightness = 40;
    const std::vector<std::uint16_t> grid = OpenGrid(4);
    ASSERT_FALSE(grid.empty());
    for (int g = 0; g < 17; ++g) {
        for (int b = 0; b < 17; ++b) {
            EXPECT_NEAR(grid[static_cast<std::size_t>(PointIndex(1, g, b) * 4)], 336, 1);
            EXPECT_NEAR(grid[static_cast<std::size_t>(PointIndex(8, g, b) * 4)], 2608, 1);
            EXPECT_EQ(grid[static_cast<std::size_t>(PointIndex(16, g, b) * 4)], 4080);
        }
    }
}

// The black-only lookup runs bytes through the kept curves.
TEST_F(ColourFoldTest, GreyLookupUsesTheBrightnessCurve) {
    // The test comment calls ink selection 3 the black-only lookup. Contrast is 0, so the kept
    // contrast curve stays all zero.
    job_.inkSelect = 3;
    WriteTable(CoordinateGrid(4));
    print_.brightness = 40;
    int error = 1;
    YMColorLutHandle* handle = OpenYMColorLut(print_, job_, 4, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(handle->table->contrastCurve, ToneCurve{});
    const std::uint8_t pixels[9] = {128, 128, 128, 0, 0, 0, 255, 255, 255};
    std::uint16_t lines[4][3] = {};
    std::uint16_t* out[4] = {lines[0], lines[1], lines[2], lines[3]};
    ASSERT_EQ(YMLutLookup(handle, pixels, out, 3, 0), 0);
    EXPECT_EQ(lines[0][0], 1472);
    EXPECT_EQ(lines[0][1], 4080);
    EXPECT_EQ(lines[0][2], 0);
    EXPECT_EQ(CloseYMColorLut(handle), 0);
}

TEST_F(ColourFoldTest, ContrastCurveIsKept) {
    WriteTable(CoordinateGrid(4));
    fixtures::WriteImproveFile(improve_, {Shift(0), Shift(1), Shift(2), Shift(3), Shift(4)});
    print_.contrast = 15;
    int error = 1;
    YMColorLutHandle* handle = OpenYMColorLut(print_, job_, 4, &error);
    ASSERT_EQ(error, 0);
    for (std::size_t i = 0; i < 256; ++i) {
        // Contrast 15 keeps the blended curve, which is half of T2 and half of T1 as in the file
        // reading. The brightness curve stays all zero because brightness is 0.
        ASSERT_EQ(handle->table->contrastCurve[i], (5 * Shift(2)[i] + 5 * Shift(1)[i]) / 10) << i;
    }
    EXPECT_EQ(handle->table->brightnessCurve, ToneCurve{});
    EXPECT_EQ(CloseYMColorLut(handle), 0);
}

}  // namespace
}  // namespace rasterprep
