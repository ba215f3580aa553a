#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "layer_list.h"
#include "preview_rows.h"

namespace qzpreview {
namespace {

struct KindCase {
    int kind;
    const char* label;
    int whiteOnly;
    bool extraColour, extraFlag;
};

// The viewer's layer choice for each kind: White Data for white alone, the
// extra-ink data for a third extra over ink, the second pair for a first
// extra alone.
const KindCase kKinds[] = {
    {0x01, "CMYK", 0, false, false},      {0x02, "W", 1, false, false},
    {0x03, "W+CMYK", 0, false, false},    {0x10, "FF", 0, false, true},
    {0x11, "CMYK FF", 0, false, false},   {0x20, "OG", 0, false, false},
    {0x23, "W+CMYK OG", 0, true, false},  {0x22, "W OG", 1, true, false},
    {0x30, "PY", 0, false, true},         {0x33, "W+CMYK PY", 0, true, false},
    {0x00, "?", 0, false, false},
};

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, LabelAndOptions) {
    const KindCase c = GetParam();
    EXPECT_EQ(KindLabel(c.kind), c.label);
    LayerEntry e;
    ChooseOptions(c.kind, e);
    EXPECT_EQ(e.whiteOnly, c.whiteOnly);
    EXPECT_EQ(e.extraColour, c.extraColour);
    EXPECT_EQ(e.extraFlag, c.extraFlag);
}

INSTANTIATE_TEST_SUITE_P(LayerChoice, Kinds, ::testing::ValuesIn(kKinds));

TEST(LayerList, OneLayerHasNoTotal) {
    const std::vector<LayerEntry> list = LayerList(1, [](int) { return 0x03; });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].layer, 0);
    EXPECT_EQ(list[0].label, "W+CMYK");
}

TEST(LayerList, SeveralLayersEndWithTheTotal) {
    const int kinds[] = {0x03, 0x10, 0x13};  // two layers, then the Total's kind
    const std::vector<LayerEntry> list = LayerList(2, [&](int i) { return kinds[i]; });
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].label, "FF");
    EXPECT_TRUE(list[1].extraFlag);
    EXPECT_EQ(list[2].label, "Total");
    EXPECT_EQ(list[2].layer, 2);
    EXPECT_FALSE(list[2].extraFlag);  // the Total's own kind decides
}

// Bottom-up BGR rows come out top first as RGB.
TEST(PreviewRows, FlipsAndSwapsChannels) {
    // 2 x 3 image, stored bottom row first; pixel (x, y) top-down holds
    // r = 10y + x, g = 100 + r, b = 200 + r.
    const std::size_t width = 2, rows = 3;
    std::vector<std::uint8_t> bgr;
    for (std::size_t stored = 0; stored < rows; ++stored) {
        const std::size_t y = rows - 1 - stored;
        for (std::size_t x = 0; x < width; ++x) {
            const auto r = static_cast<std::uint8_t>(10 * y + x);
            bgr.insert(bgr.end(), {static_cast<std::uint8_t>(200 + r), static_cast<std::uint8_t>(100 + r), r});
        }
    }
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t out[6];
        TopDownRgbRow(bgr, width, rows, y, out);
        for (std::size_t x = 0; x < width; ++x) {
            const auto r = static_cast<std::uint8_t>(10 * y + x);
            EXPECT_EQ(out[3 * x], r);
            EXPECT_EQ(out[3 * x + 1], 100 + r);
            EXPECT_EQ(out[3 * x + 2], 200 + r);
        }
    }
}

}  // namespace
}  // namespace qzpreview
