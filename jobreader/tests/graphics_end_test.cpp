// Graphics end: spreading to 1200 x 1200 dpi, white modes, widening and the
// white scaling.
#include <gtest/gtest.h>

#include "parse_helpers.h"
#include "plane_ops.h"

namespace ympreader::testing {
namespace {

// An 8-row plane of width 4 whose rows hold their index (entries: index x 16
// + entry).
std::vector<std::uint16_t> MarkedPlane(int entrySize) {
    std::vector<std::uint16_t> v(8 * 4 * static_cast<std::size_t>(entrySize));
    for (int r = 0; r < 8; ++r) {
        for (int e = 0; e < 4; ++e) {
            for (int c = 0; c < entrySize; ++c) {
                v[(static_cast<std::size_t>(r) * 4 + static_cast<std::size_t>(e)) * static_cast<std::size_t>(entrySize) +
                  static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(r * 16 + e);
            }
        }
    }
    return v;
}

TEST(GraphicsEnd, SpreadingRows) {
    struct Case {
        int x, y;
        bool white;
        std::array<int, 8> rows;
    };
    const Case cases[] = {
        {1200, 600, false, {4, 4, 5, 5, 6, 6, 7, 7}}, {1200, 300, false, {6, 6, 6, 6, 7, 7, 7, 7}},
        {1200, 300, true, {0, 1, 2, 3, 4, 5, 6, 7}},  {1200, 900, false, {2, 3, 4, 4, 5, 6, 7, 7}},
        {600, 600, false, {4, 4, 5, 5, 6, 6, 7, 7}},  {1200, 1200, false, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 10000 + c.y);
        for (const int entrySize : {1, 4}) {
            std::vector<std::uint16_t> v = MarkedPlane(entrySize);
            SpreadToFullResolution({v, 8, 4, entrySize}, c.x, c.y, c.white);
            for (int r = 0; r < 8; ++r) {
                const std::size_t at = static_cast<std::size_t>(r) * 4 * static_cast<std::size_t>(entrySize);
                EXPECT_EQ(v[at] / 16, c.rows[static_cast<std::size_t>(r)]) << r;
                if (c.x == 600) {
                    // Entries e0, e0, e1, e1 across the row, every channel.
                    for (int e = 0; e < 4; ++e) {
                        for (int ch = 0; ch < entrySize; ++ch) {
                            EXPECT_EQ(v[at + static_cast<std::size_t>(e * entrySize + ch)] % 16, e / 2);
                        }
                    }
                }
            }
        }
    }
}

TEST(GraphicsEnd, WhiteModesAndScaling) {
    std::vector<std::uint16_t> w = {9000, 3000, 20000};
    ApplyWhiteMode(w, 2);
    EXPECT_EQ(w, (std::vector<std::uint16_t>{16384, 6000, 16384}));
    w = {9000, 20000};
    ApplyWhiteMode(w, 3);
    EXPECT_EQ(w, (std::vector<std::uint16_t>{9000, 16384}));

    struct Case {
        bool flag;
        int pass, index, gain;
        std::uint16_t in, out;
    };
    const Case cases[] = {
        {true, 0, 0, 5, 1000, 1184}, {true, 0, 0, 8, 8000, 16384}, {false, 8, 9, 0, 1000, 1500},
        {false, ';', 9, 0, 1000, 1000}, {false, 8, 13, 0, 1000, 1000}, {false, 0, 0, 14, 1000, 1000},
        {false, '#', 9, 2, 1000, 1250},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> v = {c.in};
        ScaleWhite(v, WhiteScaleFactor(c.flag, c.pass, c.index, c.gain));
        EXPECT_EQ(v[0], c.out) << c.pass << " " << c.index << " " << c.gain;
    }
}

// Through a job: white mode 2 with a gain and the scaling flag, and the
// widening of 1-bit white and fluid data in a full-width block.
TEST(GraphicsEnd, InAJob) {
    std::array<std::uint8_t, 32> ds{};
    ds[30] = 1;
    JobBuilder b = MinimalJob(600, 600, 0x34);
    b.DriverSettings(ds);
    b.GraphicsStart({.colour = 1, .whiteMode = 2, .passCode = '#', .dotModes = 1, .passValue = 5 << 1});
    b.Compress(0).Raster(0x63, 8, Bytes{0x0F}).Raster(0x93, 8, Bytes{0xFF}).GraphicsEnd().End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    // 4 dots = 1024, doubled = 2048, x 20/19 x 1.125 = 2425; entry 1 spread to 2 and 3.
    EXPECT_EQ(WhiteAt(*p.file, 0, 0, 2), 2425);
    EXPECT_EQ(WhiteAt(*p.file, 0, 0, 3), 2425);
    EXPECT_EQ(ColourAt(*p.file, 0, 0, 2, 6), 2048);
    EXPECT_EQ(ColourAt(*p.file, 0, 0, 3, 6), 2048);
    EXPECT_EQ(ColourAt(*p.file, 0, 0, 4, 6), 0);
}

}  // namespace
}  // namespace ympreader::testing
