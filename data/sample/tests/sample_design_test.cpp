/*
 * Tests SampleDesign and its two writers against whole images built in memory row by row. At four
 * sizes the content test checks that every swatch colour appears, that the first and last rows are
 * white, that white pixels appear low in the design and that there are many distinct colours.
 * Other tests pin the bytes of a 96 x 64 image, check that rows do not depend on call order, and
 * compare the PPM and PNG output with the in-memory image, the PNG block by block.
 */
#include <png.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample/sample_design.h"
#include "sample/writers.h"

namespace qzsample {
namespace {

using Pixel = std::array<int, 3>;

// Rows are made top to bottom into consecutive slices, the same layout as a PPM body: row y starts
// at byte y * width * 3.
std::vector<std::uint8_t> WholeImage(const SampleDesign& d) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(d.width()) * d.height() * 3);
    for (std::int32_t y = 0; y < d.height(); ++y) d.Row(y, rgb.data() + static_cast<std::size_t>(y) * d.width() * 3);
    return rgb;
}

// A set of RGB triples, so that swatch colours can be looked up and distinct colours counted.
std::set<Pixel> Colours(const std::vector<std::uint8_t>& rgb) {
    std::set<Pixel> colours;
    for (std::size_t i = 0; i < rgb.size(); i += 3) colours.insert({rgb[i], rgb[i + 1], rgb[i + 2]});
    return colours;
}

// FNV-1a over the pixels.
std::uint64_t Fnv(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3u;
    return h;
}

std::vector<std::uint8_t> ReadAll(std::FILE* f) {
    std::rewind(f);
    std::vector<std::uint8_t> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

struct Decoded {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Decoded DecodePng(std::FILE* f) {
    std::rewind(f);
    Decoded d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // A failed read leaves width and height at 0, which the size assertions in the PNG test then
    // report.
    if (!png_image_begin_read_from_stdio(&image, f)) return d;
    // Setting PNG_FORMAT_RGB before sizing the buffer makes PNG_IMAGE_SIZE come to width x height
    // x 3.
    image.format = PNG_FORMAT_RGB;
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) return {};
    d.width = image.width;
    d.height = image.height;
    return d;
}

struct SizeCase {
    std::int32_t width, height;
};

class Content : public ::testing::TestWithParam<SizeCase> {};

// Every part of the content is present at every size, from the small test
// page to a reduced headline page.
TEST_P(Content, HoldsEveryPart) {
    const SampleDesign d(GetParam().width, GetParam().height);
    const std::vector<std::uint8_t> rgb = WholeImage(d);
    const std::set<Pixel> colours = Colours(rgb);
    const Pixel required[] = {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {255, 0, 0},   {0, 255, 0},
                              {0, 0, 255},   {0, 0, 0},     {128, 128, 128}, {254, 254, 254}};
    for (const Pixel& p : required) {
        EXPECT_TRUE(colours.count(p)) << p[0] << ',' << p[1] << ',' << p[2];
    }
    // The surround is pure white: the four corners and the first and last rows.
    const std::size_t w = static_cast<std::size_t>(d.width()), h = static_cast<std::size_t>(d.height());
    // Only rows 0 and h - 1 are checked, across every column. The design spans rows h/16 to h -
    // h/16, so at these sizes both rows lie outside it; at h = 64 it spans rows 4..59.
    for (std::size_t x = 0; x < w; ++x) {
        for (std::size_t y : {std::size_t{0}, h - 1}) {
            for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb[(y * w + x) * 3 + c], 255) << x << ',' << y;
        }
    }
    // The white strokes: pure white pixels below the middle of the design,
    // with the dark hills on both sides.
    int whiteInside = 0;
    // Rows from mid-height to the design's bottom edge at h - h/16, and columns one inside its
    // left and right edges at w/12.
    for (std::size_t y = h / 2; y < h - h / 16; ++y) {
        for (std::size_t x = w / 12 + 1; x + 1 < w - w / 12; ++x) {
            const std::uint8_t* p = &rgb[(y * w + x) * 3];
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++whiteInside;
        }
    }
    EXPECT_GT(whiteInside, 0);
    // Photo grain and gradients make many distinct colours.
    EXPECT_GT(colours.size(), 500u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Content,
                         ::testing::Values(SizeCase{96, 64}, SizeCase{512, 512}, SizeCase{1050, 1200},
                                           SizeCase{300, 900}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Degenerate sizes make only valid pixels and do not fault.
TEST(SampleDesign, TinySizes) {
    // At these sizes the insets w/12 and h/16 are 0 or 1, and the constructor's floors take
    // effect: at 13 x 13 the hill amplitude, sun radius and strip margins become 1 and the hill
    // period 4.
    for (const SizeCase s : {SizeCase{1, 1}, SizeCase{1, 7}, SizeCase{7, 1}, SizeCase{2, 2}, SizeCase{13, 13}}) {
        const SampleDesign d(s.width, s.height);
        EXPECT_EQ(WholeImage(d).size(), static_cast<std::size_t>(s.width) * s.height * 3);
    }
}

TEST(SampleDesign, SizeLimits) {
    EXPECT_TRUE(SampleDesign::Valid(1, 1));
    EXPECT_TRUE(SampleDesign::Valid(SampleDesign::kMaxSide, SampleDesign::kMaxSide));
    EXPECT_FALSE(SampleDesign::Valid(0, 5));
    EXPECT_FALSE(SampleDesign::Valid(5, -1));
    EXPECT_FALSE(SampleDesign::Valid(SampleDesign::kMaxSide + 1, 5));
}

// The pixels are pinned: integer arithmetic gives these bytes everywhere.
TEST(SampleDesign, PixelsArePinned) {
    // A change to any constant, rounding step or the grain hash that alters a pixel will almost
    // surely change this value.
    EXPECT_EQ(Fnv(WholeImage(SampleDesign(96, 64))), 12671929905154053780u);
}

// A row does not depend on the rows made before it.
TEST(SampleDesign, RowsIndependentOfOrder) {
    const SampleDesign d(200, 150);
    const std::vector<std::uint8_t> whole = WholeImage(d);
    std::vector<std::uint8_t> row(200 * 3);
    // Rows are made bottom up in steps of 7 (149, 142, ..., 2) and compared with the top-down
    // image, so any state carried between Row calls would show.
    for (std::int32_t y = 149; y >= 0; y -= 7) {
        d.Row(y, row.data());
        EXPECT_TRUE(std::equal(row.begin(), row.end(), whole.begin() + y * 200 * 3)) << y;
    }
}

TEST(Writers, PpmIsHeaderAndRows) {
    const SampleDesign d(37, 23);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WritePpm(d, f), "");
    const std::vector<std::uint8_t> bytes = ReadAll(f);
    std::fclose(f);
    const std::string header = "P6\n37 23\n255\n";
    // The file must be exactly the header plus 37 x 23 x 3 = 2553 pixel bytes, with nothing after
    // the last row.
    ASSERT_EQ(bytes.size(), header.size() + 37 * 23 * 3);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + header.size()), header);
    const std::vector<std::uint8_t> rgb = WholeImage(d);
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), bytes.begin() + header.size()));
}

struct ScaleCase {
    std::int32_t width, height, scale;
    std::uint32_t outWidth, outHeight;
};

class PngScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PngScale, DecodesToTheReducedSizeAndMeans) {
    const ScaleCase c = GetParam();
    const SampleDesign d(c.width, c.height);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WritePng(d, c.scale, f), "");
    const Decoded png = DecodePng(f);
    std::fclose(f);
    ASSERT_EQ(png.width, c.outWidth);
    ASSERT_EQ(png.height, c.outHeight);
    // Each PNG pixel is the rounded mean of its block.
    const std::vector<std::uint8_t> rgb = WholeImage(d);
    for (std::uint32_t oy = 0; oy < png.height; ++oy) {
        for (std::uint32_t ox = 0; ox < png.width; ++ox) {
            for (int ch = 0; ch < 3; ++ch) {
                std::uint32_t sum = 0, n = 0;
                // Each block is recomputed on its own, clipped to the image edge: for 100 x 70 at
                // scale 8, the last block covers x 96..99 and y 64..69, so n = 4 x 6 = 24.
                for (std::int32_t y = oy * c.scale; y < std::min<std::int32_t>(c.height, (oy + 1) * c.scale); ++y) {
                    for (std::int32_t x = ox * c.scale; x < std::min<std::int32_t>(c.width, (ox + 1) * c.scale); ++x) {
                        sum += rgb[(static_cast<std::size_t>(y) * c.width + x) * 3 + ch];
                        ++n;
                    }
                }
                // Uses the same rounding as the writer: (sum + n / 2) / n rounds halves up.
                ASSERT_EQ(png.rgb[(oy * png.width + ox) * 3 + ch], (sum + n / 2) / n) << ox << ',' << oy;
            }
        }
    }
}

// The expected sizes are ceil(side / scale): 100 / 8 gives 13 and 70 / 8 gives 9, and a scale
// larger than the image (5 x 3 at 7) gives a single pixel.
INSTANTIATE_TEST_SUITE_P(Cases, PngScale,
                         ::testing::Values(ScaleCase{96, 64, 1, 96, 64}, ScaleCase{96, 64, 8, 12, 8},
                                           ScaleCase{100, 70, 8, 13, 9}, ScaleCase{5, 3, 7, 1, 1},
                                           ScaleCase{333, 211, 3, 111, 71}));

TEST(Writers, PngRejectsScaleBelowOne) {
    const SampleDesign d(8, 8);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Scale 0 returns a message before anything is written to the file.
    EXPECT_NE(WritePng(d, 0, f), "");
    std::fclose(f);
}

}  // namespace
}  // namespace qzsample
