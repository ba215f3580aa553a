// The pattern library: the catalogue, the font, what each pattern and
// picture holds, the settings a job is printed with, and the writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "testprint/testprint_patterns.h"

namespace testprint {
namespace {

int InkPixels(const Image& image, int x, int y, int w, int h) {
    int n = 0;
    for (int yy = y; yy < y + h; ++yy) {
        for (int xx = x; xx < x + w; ++xx) n += image.At(xx, yy) == Rgb{} ? 0 : 1;
    }
    return n;
}

TEST(Catalogue, SeventeenJobsWithTheirPanelTextsAndInks) {
    struct Case {
        int id;
        std::string_view panel;
        Inks inks;
    };
    const Case cases[] = {
        {167, "FIRING CHK COLOR_A", Inks::kColour},   {168, "FIRING CHK COLOR_B", Inks::kColour},
        {169, "FIRING CHK WHITE_A", Inks::kWhite},    {170, "FIRING CHK WHITE_B", Inks::kWhite},
        {171, "FIRING CHK FF_A", Inks::kFluid},       {172, "FIRING CHK FF_B", Inks::kFluid},
        {175, "FEEDING PATTERN(1)", Inks::kColour},   {176, "FEEDING PATTERN(2)", Inks::kColour},
        {179, "HEAD POSITION ADJUSTMENT_COLOR", Inks::kColour},
        {180, "HEAD POSITION ADJUSTMENT_WHITE", Inks::kWhite},
        {181, "HEAD POSITION ADJUSTMENT_FF", Inks::kFluid},
        {515, "COLOR ADJUSTMENT_COLOR", Inks::kColour}, {516, "COLOR ADJUSTMENT_FF", Inks::kFluid},
        {520, "ALIGN CHK_COLOR", Inks::kColourWhite}, {521, "ALIGN CHK_COLOR", Inks::kColourWhite},
        {522, "ALIGN CHK_FF", Inks::kFluid},          {523, "ALIGN CHK_FF", Inks::kFluid},
    };
    ASSERT_EQ(Jobs().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(Jobs()[i].id, cases[i].id);
        EXPECT_EQ(Jobs()[i].panelText, cases[i].panel);
        EXPECT_EQ(Jobs()[i].inks, cases[i].inks);
        EXPECT_EQ(FindJob(cases[i].id), &Jobs()[i]);
    }
    EXPECT_EQ(FindJob(173), nullptr);
    EXPECT_EQ(FindJob(0), nullptr);
}

TEST(PixelFont, GlyphsAreDrawnCellByCellAndUnknownCharactersLeaveAGap) {
    Image image(40, 20);
    DrawText(image, 1, 2, "1", 2, {0, 0, 0});
    // "1": 1 + 2 + 1 + 1 + 1 + 1 + 3 cells, each 2 x 2 pixels.
    EXPECT_EQ(InkPixels(image, 0, 0, 40, 20), 10 * 4);
    EXPECT_EQ(image.At(1 + 2 * 2, 2), (Rgb{0, 0, 0}));  // the top cell of the stem
    EXPECT_EQ(image.At(1, 2), Rgb{});
    EXPECT_EQ(TextWidth("1", 2), 10);
    EXPECT_EQ(TextWidth("+10", 3), (3 * 6 - 1) * 3);

    Image gap(40, 20);
    DrawText(gap, 0, 0, "?1", 1, {0, 0, 0});
    EXPECT_EQ(InkPixels(gap, 0, 0, 6, 7), 0);
    EXPECT_EQ(InkPixels(gap, 6, 0, 6, 7), 10);

    for (const char* label : {"0123456789", "+-[]A", "FWD", "RVS"}) {
        for (const char* c = label; *c != '\0'; ++c) EXPECT_TRUE(HasGlyph(*c)) << *c;
    }
    EXPECT_FALSE(HasGlyph('x'));
    EXPECT_EQ(SignedLabel(4), "+4");
    EXPECT_EQ(SignedLabel(0), "0");
    EXPECT_EQ(SignedLabel(-10), "-10");
}

TEST(Patterns, TheFiringBlocksAreStraightAtFiveAndMovedElsewhere) {
    const Image image = JobImage(*FindJob(167));
    // Block n (96 wide, 24 apart from x = 24) starts 4 x 10 pixels below the
    // labels; its second band of 12 rows is moved by 2 (n - 5) pixels.
    const int top = 24 + 40;
    auto leftEdge = [&](int n, int row) {
        const int x0 = 24 + (n - 1) * 120;
        for (int x = x0; x < x0 + 96; ++x) {
            if (!(image.At(x, top + row) == Rgb{})) return x - x0;
        }
        return -1;
    };
    EXPECT_EQ(leftEdge(5, 0), 0);
    EXPECT_EQ(leftEdge(5, 12), 0);
    EXPECT_EQ(leftEdge(9, 12), 8);
    EXPECT_EQ(leftEdge(6, 12), 2);
    // Moved bars are cut at their block's edges, never drawn into the gap.
    EXPECT_EQ(leftEdge(1, 12), 8);
    EXPECT_EQ(image.At(23, top + 12), Rgb{});
    EXPECT_EQ(image.At(24 + 8 * 120 + 96, top + 12), Rgb{});
    EXPECT_NE(image.At(24 + 8 * 120 + 95, top + 12), Rgb{});
    // The A line spans the width under the blocks.
    const int lineY = top + 120 + 32 + 10;
    EXPECT_GT(InkPixels(image, 0, lineY, image.width(), 1), image.width() * 3 / 4);
}

TEST(Patterns, EachJobIsSmallAndDeterministicAndHeadGroupsShareTheirPattern) {
    for (const TestPrintJob& job : Jobs()) {
        SCOPED_TRACE(job.id);
        const Image image = JobImage(job);
        EXPECT_GT(image.width(), 300);
        EXPECT_LE(image.width() * image.height(), 1200 * 1000);
        EXPECT_GT(InkPixels(image, 0, 0, image.width(), image.height()), 0);
        EXPECT_EQ(image.rgb(), JobImage(job).rgb());
    }
    EXPECT_EQ(JobImage(*FindJob(167)).rgb(), JobImage(*FindJob(172)).rgb());
    EXPECT_NE(JobImage(*FindJob(175)).height(), JobImage(*FindJob(176)).height());
}

TEST(Settings, InkSetPlatenAndNameFollowTheJob) {
    const TestPrintJob& colour = *FindJob(515);
    const Image image = JobImage(colour);
    const std::string text = JobSettings(colour, image);
    EXPECT_NE(text.find("job.jobName = \"COLOR ADJUSTMENT_COLOR\"\n"), std::string::npos);
    EXPECT_NE(text.find("job.platen.name = \"\"\n"), std::string::npos);
    // The pattern's area in whole inches (600 units each).
    ASSERT_LE(image.width(), 1200);
    ASSERT_LE(image.height(), 600);
    EXPECT_NE(text.find("job.platen.width = 1200\n"), std::string::npos);
    EXPECT_NE(text.find("job.platen.height = 600\n"), std::string::npos);
    EXPECT_NE(text.find("job.inkSelect = 0\n"), std::string::npos);
    EXPECT_EQ(text.find("extraInk"), std::string::npos);

    const std::string white = JobSettings(*FindJob(180), JobImage(*FindJob(180)));
    EXPECT_NE(white.find("job.inkSelect = 1\n"), std::string::npos);
    const std::string fluid = JobSettings(*FindJob(171), JobImage(*FindJob(171)));
    EXPECT_NE(fluid.find("job.inkSelect = 2\n"), std::string::npos);
    EXPECT_NE(fluid.find("job.extraInk = 3\n"), std::string::npos);
    const std::string align = JobSettings(*FindJob(520), JobImage(*FindJob(520)));
    EXPECT_NE(align.find("print.white.whiteUsed = 1\n"), std::string::npos);
    EXPECT_EQ(align.find("extraInk"), std::string::npos);
}

TEST(Pictures, SheetColourAndExamplesDiffer) {
    std::set<int> ids(PictureIds().begin(), PictureIds().end());
    EXPECT_EQ(ids, (std::set<int>{182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 194, 195, 196, 197, 198,
                                  199, 200, 201, 202, 203, 205, 206, 207, 208, 209, 210, 211, 212}));
    EXPECT_FALSE(HasPicture(204));
    // The sheet lies on the front right corner of the platen.
    auto sheetPixel = [](int id) { return Picture(id).At(110, 140); };
    EXPECT_EQ(sheetPixel(199), (Rgb{255, 255, 255}));
    EXPECT_EQ(sheetPixel(201), (Rgb{24, 24, 24}));
    EXPECT_EQ(sheetPixel(190), (Rgb{24, 24, 24}));
    EXPECT_EQ(Picture(200).At(40, 15), (Rgb{255, 255, 255}));
    EXPECT_EQ(Picture(198).At(40, 15), (Rgb{24, 24, 24}));
    EXPECT_NE(Picture(196).rgb(), Picture(197).rgb());
    EXPECT_NE(Picture(195).rgb(), Picture(196).rgb());
    // The landscape sheet lies at the front centre; the platen shows beside it.
    EXPECT_EQ(Picture(182).At(70, 140), (Rgb{255, 255, 255}));
    EXPECT_EQ(Picture(182).At(20, 140), (Rgb{150, 150, 150}));
    // Density patches: "0" (the fifth) is one tone, "-4" and "+4" are banded.
    const Image density = Picture(194);
    EXPECT_EQ(density.At(140, 32), density.At(140, 37));
    EXPECT_NE(density.At(12, 32), density.At(12, 37));
    EXPECT_NE(density.At(270, 32), density.At(270, 37));
    // The alignment matrix: no white beside the clean square (0, 0), white
    // beside its neighbour; the ground follows the background.
    const Image matrix = Picture(189);
    const Rgb white = {236, 236, 236};
    EXPECT_NE(matrix.At(8 + 6 * 11 + 9, 8 + 6 * 11 + 4), white);
    EXPECT_EQ(matrix.At(8 + 7 * 11 + 9, 8 + 6 * 11 + 4), white);
    EXPECT_EQ(matrix.At(1, 1), (Rgb{24, 24, 24}));
    EXPECT_NE(Picture(185).At(1, 1), (Rgb{24, 24, 24}));
    EXPECT_NE(Picture(186).rgb(), Picture(189).rgb());
    // Line groups: in [0] (the ninth) the second head's lines stand halfway
    // between the first head's; in "+8" and "-8" they have moved off.
    const Image lines = Picture(192);
    const int zero = 8 + 8 * 30;
    for (const int x : {2, 7, 12, 17}) EXPECT_NE(lines.At(zero + x, 50), (Rgb{255, 255, 255})) << x;
    for (const int x : {4, 5, 9, 10}) EXPECT_EQ(lines.At(zero + x, 50), (Rgb{255, 255, 255})) << x;
    EXPECT_EQ(lines.At(8 + 7, 50), (Rgb{255, 255, 255}));
    EXPECT_NE(lines.At(8 + 10, 50), (Rgb{255, 255, 255}));
    EXPECT_EQ(lines.At(8 + 16 * 30 + 7, 50), (Rgb{255, 255, 255}));
    EXPECT_NE(lines.At(8 + 16 * 30 + 4, 50), (Rgb{255, 255, 255}));
}

// The feeding-pattern bands: exactly one band flat, the one each example
// names; a band above it lined light (gaps), below it dark (overlaps).
TEST(Pictures, FeedBandsAreFlatAtTheirValue) {
    const struct {
        int id, smoothest;
    } cases[] = {{207, 4}, {208, -5}, {211, 0}, {212, 1}, {209, 6}, {210, -7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Image bands = Picture(c.id);
        ASSERT_EQ(bands.width(), 120);
        ASSERT_EQ(bands.height(), 200);
        // Band v (top row 5 + (10 - v) x 9): its ink row 1 against its pass
        // boundary row 2.
        const auto ink = [&](int v, int row) { return bands.At(60, 5 + (10 - v) * 9 + row); };
        const auto luma = [](Rgb p) { return p.r + p.g + p.b; };
        for (int v = -10; v <= 10; ++v) {
            if (v == c.smoothest) {
                EXPECT_EQ(ink(v, 1), ink(v, 2)) << v;
            } else if (v > c.smoothest) {
                EXPECT_GT(luma(ink(v, 2)), luma(ink(v, 1))) << v;
            } else {
                EXPECT_LT(luma(ink(v, 2)), luma(ink(v, 1))) << v;
            }
        }
    }
    // The examples of the value page mark their smooth band, the prints do not.
    EXPECT_EQ(Picture(207).At(28, 5 + 6 * 9), (Rgb{210, 40, 40}));
    EXPECT_EQ(Picture(211).At(28, 5 + 10 * 9), (Rgb{255, 255, 255}));
    // The portrait sheet lies at the front centre.
    EXPECT_EQ(Picture(205).At(70, 140), (Rgb{255, 255, 255}));
    EXPECT_EQ(Picture(205).At(110, 60), (Rgb{150, 150, 150}));
    EXPECT_NE(Picture(206).rgb(), Picture(200).rgb());
}

TEST(Writers, PpmAndPngCarryThePixels) {
    Image image(3, 2);
    image.Set(2, 1, {1, 2, 3});
    std::FILE* ppm = std::tmpfile();
    ASSERT_NE(ppm, nullptr);
    EXPECT_EQ(WritePpm(image, ppm), "");
    std::rewind(ppm);
    std::string bytes(64, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), ppm));
    std::fclose(ppm);
    EXPECT_EQ(bytes.substr(0, 11), "P6\n3 2\n255\n");
    EXPECT_EQ(bytes.size(), 11u + 18u);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\x01\x02\x03", 3));

    std::FILE* png = std::tmpfile();
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(WritePng(image, png), "");
    std::rewind(png);
    unsigned char head[24] = {};
    EXPECT_EQ(std::fread(head, 1, sizeof head, png), sizeof head);
    std::fclose(png);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
    EXPECT_EQ(head[19], 3);  // width, big-endian
    EXPECT_EQ(head[23], 2);  // height
    EXPECT_NE(WritePng(Image(0, 0), nullptr), "");
}

}  // namespace
}  // namespace testprint
