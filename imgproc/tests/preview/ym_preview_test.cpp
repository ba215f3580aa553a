// The page preview: its geometry, sampling, rendering and PNG encoding.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "preview/png_decode.h"
#include "preview/ym_preview.h"

namespace rasterprep::testing {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// Lets PreviewPtr release previews through FreeYMPreview, which NothingWithoutAPreview shows
// accepts null.
struct PreviewDeleter {
    void operator()(YMPreview* p) const { FreeYMPreview(p); }
};
using PreviewPtr = std::unique_ptr<YMPreview, PreviewDeleter>;

// Value-initialised records, so only the fields a test sets are non-zero.
struct Records {
    YMJobParam job{};
    YMPrintParam print{};
};

// inkSelect defaults to 2, which the render tests show draws bare areas as a grey checkerboard.
Records ForPlaten(std::int32_t width, std::int32_t height, std::int32_t inkSelect = 2) {
    Records r;
    r.job.platen.width = width;
    r.job.platen.height = height;
    r.job.inkSelect = inkSelect;
    return r;
}

// bandWidth is the number of pixels in each row of the bands accumulated into the preview later.
PreviewPtr Make(const Records& r, std::int32_t bandWidth) {
    return PreviewPtr(CreateYMPreview(&r.job, &r.print, bandWidth));
}

// The whole platen in one colour, in bands of 96 lines; mask < 0: no mask.
void FillPage(YMPreview& p, Rgb colour, int mask = -1) {
    const std::int32_t band = 96;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(p.bandWidth) * band * 3);
    for (std::size_t k = 0; k < rgb.size(); k += 3) std::copy(colour.begin(), colour.end(), rgb.begin() + static_cast<std::ptrdiff_t>(k));
    // Every mask byte holds the given value; when mask < 0 the buffer is still built, but nullptr
    // is passed instead.
    std::vector<std::uint8_t> masks(static_cast<std::size_t>(p.bandWidth) * band, static_cast<std::uint8_t>(mask));
    for (std::int32_t top = 0; top < p.platenHeight; top += band) {
        // ASSERT returns from FillPage alone, so callers carry on after a failed band.
        ASSERT_EQ(AccumulateYMPreview(&p, rgb.data(), mask < 0 ? nullptr : masks.data(), nullptr, top, band), 0);
    }
}

Rgb PixelAt(const std::vector<std::uint8_t>& rgb, const YMPreview& p, std::int32_t i, std::int32_t j) {
    // The thumbnail is row-major with 3 bytes per pixel: i is the row and j the column.
    const std::size_t k = (static_cast<std::size_t>(i) * static_cast<std::size_t>(p.thumbWidth) + static_cast<std::size_t>(j)) * 3;
    return {rgb[k], rgb[k + 1], rgb[k + 2]};
}

const PreviewCell& Cell(const YMPreview& p, std::int32_t row, std::int32_t column) {
    // Cells are stored row-major, gridWidth cells per row.
    return p.cells[static_cast<std::size_t>(row * p.gridWidth + column)];
}

std::int64_t TotalCoverage(const YMPreview& p) {
    std::int64_t sum = 0;
    // The colour sums are added to the coverage so that a contribution to any field makes the
    // total non-zero.
    for (const PreviewCell& c : p.cells) sum += c.coverage + c.red + c.green + c.blue;
    return sum;
}

// ---- geometry ---------------------------------------------------------------

TEST(PreviewGeometry, ByPlaten) {
    struct Case {
        std::int32_t platenWidth, platenHeight, gridWidth, gridHeight, thumbWidth, thumbHeight, step, samples;
    };
    // Cell size is platen width over grid width, and samples per cell is (cell size / step)
    // squared. For example, 8400 / 280 = 30 and 30 / 3 = 10 give 100; 4200 / 280 = 15 gives 25;
    // 6000 / 250 = 24 with step 4 gives 36; the 6000 x 6000 row has 75-unit cells, giving 25
    // squared = 625.
    const Case cases[] = {
        {4200, 4800, 280, 320, 138, 157, 3, 25},     {6000, 7200, 250, 300, 136, 163, 4, 36},
        {8400, 9600, 280, 320, 138, 159, 3, 100},    {9600, 10800, 240, 270, 138, 155, 4, 100},
        {9600, 12600, 240, 315, 120, 158, 4, 100},   {10800, 13200, 270, 330, 133, 163, 4, 100},
        {14400, 14400, 360, 360, 138, 138, 4, 100},  {6000, 6000, 80, 80, 138, 163, 3, 625},
    };
    for (const Case& c : cases) {
        const PreviewPtr p = Make(ForPlaten(c.platenWidth, c.platenHeight), 100);
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(::testing::Message() << c.platenWidth << " x " << c.platenHeight);
        EXPECT_EQ(p->gridWidth, c.gridWidth);
        EXPECT_EQ(p->gridHeight, c.gridHeight);
        EXPECT_EQ(p->thumbWidth, c.thumbWidth);
        EXPECT_EQ(p->thumbHeight, c.thumbHeight);
        EXPECT_EQ(p->step, c.step);
        EXPECT_EQ(p->samplesPerCell, c.samples);
        // One cell for each grid position.
        EXPECT_EQ(p->cells.size(), static_cast<std::size_t>(c.gridWidth) * static_cast<std::size_t>(c.gridHeight));
    }
}

TEST(PreviewGeometry, PlatenTooSmallHasNoImage) {
    // Widths or heights that are too small, zero or negative still give a preview object, but one
    // without cells.
    for (const auto& [w, h] : {std::pair{50, 9600}, {9600, 74}, {0, 0}, {-600, 600}}) {
        const PreviewPtr p = Make(ForPlaten(w, h), 100);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->HasCells());
        std::vector<std::uint8_t> rgb(300, 0);
        EXPECT_EQ(AccumulateYMPreview(p.get(), rgb.data(), nullptr, nullptr, 0, 1), 0);
        // The output starts non-empty so the test can see encoding clear it.
        std::vector<std::uint8_t> png{1, 2, 3};
        EXPECT_EQ(YMEncodePreviewPng(p.get(), png), 0);
        EXPECT_TRUE(png.empty());
    }
}

TEST(PreviewRecord, FieldsFromTheRecords) {
    Records r = ForPlaten(8400, 9600, 3);
    r.job.extraInk = 2;
    r.print.transparentColorOn = 1;
    // Red sits in the low byte, green in the middle and blue in the high byte: 0x332211 gives red
    // 0x11, green 0x22 and blue 0x33.
    r.print.transparentColor = 0x332211;
    r.print.tolerance = 12;
    const PreviewPtr p = Make(r, 640);
    EXPECT_EQ(p->bandWidth, 640);
    EXPECT_EQ(p->inkSelect, 3);
    EXPECT_EQ(p->extraInk, 2);
    EXPECT_EQ(p->transparentOn, 1);
    EXPECT_EQ(p->transparentRed, 0x11);
    EXPECT_EQ(p->transparentGreen, 0x22);
    EXPECT_EQ(p->transparentBlue, 0x33);
    // The tolerance is stored squared, 12 * 12 = 144, so the render compares it with squared
    // colour distances.
    EXPECT_EQ(p->toleranceSquared, 144);
    // A new preview has seen no line and accumulated nothing.
    EXPECT_EQ(p->lastLine, 0);
    EXPECT_EQ(TotalCoverage(*p), 0);
}

// ---- sampling ---------------------------------------------------------------

TEST(PreviewSampling, EveryStepThLineByTheFurthestLineSeen) {
    const PreviewPtr p = Make(ForPlaten(8400, 9600), 60);
    // Line L has red L at x = 0 and is white elsewhere.
    std::vector<std::uint8_t> rgb(60 * 9 * 3, 255);
    for (int i = 0; i < 9; ++i) rgb[static_cast<std::size_t>(i) * 60 * 3] = static_cast<std::uint8_t>(i + 1);
    AccumulateYMPreview(p.get(), rgb.data(), nullptr, nullptr, 1, 9);
    // lastLine is one past the band's last line: 1 + 9 = 10.
    EXPECT_EQ(p->lastLine, 10);
    EXPECT_EQ(Cell(*p, 0, 0).red, 2 + 5 + 8);
    EXPECT_EQ(Cell(*p, 0, 0).coverage, 3 * 255);
    EXPECT_EQ(Cell(*p, 0, 0).green, 3 * 255);  // white elsewhere adds nothing

    // A band without rows changes nothing.
    AccumulateYMPreview(p.get(), nullptr, nullptr, nullptr, 10, 50);
    EXPECT_EQ(p->lastLine, 10);
    EXPECT_EQ(Cell(*p, 0, 0).red, 15);
}

TEST(PreviewSampling, OnlyInsideThePlatenAndTheBand) {
    // 600 x 600 (no table row): grid 8 x 8, step 3.
    const PreviewPtr p = Make(ForPlaten(600, 600), 700);
    // The band is 700 pixels wide but the platen only 600, so columns 600 to 699 lie outside it;
    // they are made non-white, so they would show up if they were sampled.
    std::vector<std::uint8_t> rgb(700 * 3 * 3, 255);
    for (std::size_t x = 600; x < 700; ++x) {
        for (std::size_t line = 0; line < 3; ++line) rgb[(line * 700 + x) * 3] = 0;
    }
    AccumulateYMPreview(p.get(), rgb.data(), nullptr, nullptr, 0, 3);
    EXPECT_EQ(TotalCoverage(*p), 0);  // beyond the platen, and pure white

    std::vector<std::uint8_t> dark(700 * 3 * 3, 10);
    AccumulateYMPreview(p.get(), dark.data(), nullptr, nullptr, 600, 3);  // below the platen
    AccumulateYMPreview(p.get(), dark.data(), nullptr, nullptr, -3, 3);   // above it
    EXPECT_EQ(TotalCoverage(*p), 0);

    // A band narrower than the platen: only its own pixels.
    const PreviewPtr narrow = Make(ForPlaten(600, 600), 100);
    AccumulateYMPreview(narrow.get(), dark.data(), nullptr, nullptr, 0, 3);
    // Cells are 75 units wide: x = 0, 3, ..., 72, then 75, ..., 99.
    EXPECT_EQ(Cell(*narrow, 0, 0).coverage, 25 * 255);
    // Columns 75 to 99 in steps of 3 give 9 samples; cell 2 starts at 150, beyond the 100-pixel
    // band.
    EXPECT_EQ(Cell(*narrow, 0, 1).coverage, 9 * 255);
    EXPECT_EQ(Cell(*narrow, 0, 2).coverage, 0);
}

TEST(PreviewSampling, ColumnOfASample) {
    const PreviewPtr p = Make(ForPlaten(8400, 9600), 60);
    std::vector<std::uint8_t> rgb(60 * 3 * 3, 255);
    std::vector<std::uint8_t> mask(60 * 3, 0);
    mask[2 * 60 + 27] = 7;
    mask[2 * 60 + 30] = 9;
    rgb[(2 * 60 + 27) * 3] = 1;
    rgb[(2 * 60 + 30) * 3] = 1;
    AccumulateYMPreview(p.get(), rgb.data(), mask.data(), nullptr, 0, 3);
    EXPECT_EQ(Cell(*p, 0, 0).coverage, 7);
    EXPECT_EQ(Cell(*p, 0, 1).coverage, 9);
}

TEST(PreviewSampling, ExtraInkColours) {
    struct Case {
        std::int32_t extraInk;
        std::uint8_t e1, e2;
        Rgb colour;
        bool added;
    };
    // Example: extraInk 2 with e1 = 128 scales (255, 20, 147) by 128 / 255 and truncates: 20 * 128
    // / 255 = 10.04 gives 10, and 147 * 128 / 255 = 73.8 gives 73. Kinds 1 and 4 give the same
    // colours. With both bytes 255, kind 2 yields the e1 colour. Kind 3, or no ink at all, adds
    // nothing, not even coverage.
    const Case cases[] = {
        {2, 255, 0, {255, 20, 147}, true}, {2, 128, 0, {128, 10, 73}, true},
        {2, 0, 255, {204, 255, 0}, true},  {1, 255, 0, {233, 163, 38}, true},
        {4, 255, 0, {233, 163, 38}, true}, {1, 0, 255, {71, 126, 29}, true},
        {4, 0, 255, {71, 126, 29}, true},  {2, 255, 255, {255, 20, 147}, true},
        {3, 255, 255, {0, 0, 0}, false},   {2, 0, 0, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Records r = ForPlaten(8400, 9600);
        r.job.extraInk = c.extraInk;
        const PreviewPtr p = Make(r, 3);
        // A pure white pixel that carries special ink, sampled once.
        std::vector<std::uint8_t> rgb(3 * 3 * 3, 255);
        std::vector<std::uint8_t> ink(3 * 3 * 2, 0);
        std::vector<std::uint8_t> mask(3 * 3, 200);
        ink[2 * 3 * 2] = c.e1;
        ink[2 * 3 * 2 + 1] = c.e2;
        AccumulateYMPreview(p.get(), rgb.data(), mask.data(), ink.data(), 0, 3);
        const PreviewCell& cell = Cell(*p, 0, 0);
        SCOPED_TRACE(::testing::Message() << "kind " << c.extraInk << " e1 " << int(c.e1) << " e2 " << int(c.e2));
        // The pixel is pure white, so coverage comes only with the ink colour, weighted by the
        // mask value of 200.
        EXPECT_EQ(cell.coverage, c.added ? 200 : 0);
        EXPECT_EQ(cell.red, c.colour[0]);
        EXPECT_EQ(cell.green, c.colour[1]);
        EXPECT_EQ(cell.blue, c.colour[2]);
    }
}

// ---- rendering --------------------------------------------------------------

std::vector<std::uint8_t> Render(YMPreview& p) {
    std::vector<std::uint8_t> rgb;
    EXPECT_EQ(RenderYMPreview(&p, rgb), 0);
    // The rendered buffer must hold exactly thumbWidth * thumbHeight RGB triples.
    EXPECT_EQ(rgb.size(), static_cast<std::size_t>(p.thumbWidth) * static_cast<std::size_t>(p.thumbHeight) * 3);
    return rgb;
}

// mask below 0 means no mask is passed to FillPage.
struct CompositeCase {
    std::int32_t inkSelect;
    int mask;
    Rgb dark, light;  // (0, 3) and (0, 0)
};

TEST(PreviewRender, CompositingByInkSelection) {
    // Without a mask, selections 0 and 2 show the fill colour on both squares, while 3 turns it
    // into one grey. Selection 1 gives two greys that differ between squares even without a mask.
    // A mask of 128 changes every result, and under it selection 2 also differs between squares.
    const CompositeCase cases[] = {
        {0, -1, {200, 100, 50}, {200, 100, 50}},    {0, 128, {255, 227, 177}, {255, 227, 177}},
        {2, -1, {200, 100, 50}, {200, 100, 50}},    {2, 128, {195, 144, 119}, {219, 169, 144}},
        {3, -1, {124, 124, 124}, {124, 124, 124}},  {3, 128, {189, 189, 189}, {189, 189, 189}},
        {1, -1, {221, 221, 221}, {247, 247, 247}},  {1, 128, {205, 205, 205}, {243, 243, 243}},
    };
    for (const CompositeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ink selection " << c.inkSelect << " mask " << c.mask);
        const PreviewPtr p = Make(ForPlaten(8400, 9600, c.inkSelect), 8400);
        FillPage(*p, {200, 100, 50}, c.mask);
        // Each cell takes 100 samples, each weighing 255 without a mask or the mask value with
        // one, e.g. 100 * 128 = 12800.
        EXPECT_EQ(Cell(*p, 100, 100).coverage, 100 * (c.mask < 0 ? 255 : c.mask));
        const auto rgb = Render(*p);
        // (0, 3) and (3, 0) fall on dark squares, where i / 3 + j / 3 is odd; (0, 0) and (100,
        // 100) fall on light ones, where 33 + 33 = 66 is even.
        EXPECT_EQ(PixelAt(rgb, *p, 0, 3), c.dark);
        EXPECT_EQ(PixelAt(rgb, *p, 3, 0), c.dark);
        EXPECT_EQ(PixelAt(rgb, *p, 0, 0), c.light);
        EXPECT_EQ(PixelAt(rgb, *p, 100, 100), c.light);
    }
}

TEST(PreviewRender, AllWhitePage) {
    for (const std::int32_t ink : {0, 1, 2, 3}) {
        const PreviewPtr p = Make(ForPlaten(8400, 9600, ink), 8400);
        const auto rgb = Render(*p);
        // Only selections 1 and 2 draw the checkerboard, 240 on light squares and 190 on dark
        // ones; selections 0 and 3 leave a blank page white.
        const bool board = ink == 1 || ink == 2;
        EXPECT_EQ(PixelAt(rgb, *p, 0, 0), (board ? Rgb{240, 240, 240} : Rgb{255, 255, 255})) << ink;
        EXPECT_EQ(PixelAt(rgb, *p, 0, 3), (board ? Rgb{190, 190, 190} : Rgb{255, 255, 255})) << ink;
        EXPECT_EQ(PixelAt(rgb, *p, 3, 3), (board ? Rgb{240, 240, 240} : Rgb{255, 255, 255})) << ink;
    }
}

TEST(PreviewRender, BeyondTheLastGridCell) {
    for (const std::int32_t ink : {0, 2}) {
        // This platen has an 80 x 80 grid but a 138 x 163 thumbnail; column 137 and rows 161 and
        // 162 get no coverage, while column 136 and row 160 do.
        const PreviewPtr p = Make(ForPlaten(6000, 6000, ink), 6000);
        FillPage(*p, {200, 100, 50});
        const auto rgb = Render(*p);
        const Rgb covered = {200, 100, 50};
        // No coverage: white, or the dark square of the checkerboard at both
        // pixels ((0/3 + 137/3) and (161/3 + 0/3) are odd).
        const Rgb bare = ink == 0 ? Rgb{255, 255, 255} : Rgb{190, 190, 190};
        EXPECT_EQ(PixelAt(rgb, *p, 0, 136), covered);
        EXPECT_EQ(PixelAt(rgb, *p, 160, 0), covered);
        EXPECT_EQ(PixelAt(rgb, *p, 0, 137), bare);
        EXPECT_EQ(PixelAt(rgb, *p, 161, 0), bare);
        // Row 162 gives 162 / 3 = 54, even, so it is a light square.
        EXPECT_EQ(PixelAt(rgb, *p, 162, 0), (ink == 0 ? bare : Rgb{240, 240, 240}));
    }
}

TEST(PreviewRender, TransparentColour) {
    struct Case {
        Rgb colour;
        std::int32_t inkSelect;
        Rgb dark, light;
    };
    // The transparent colour is (100, 100, 100) with tolerance 10, squared to 100. An exact match
    // disappears into the background: the checkerboard under selection 2, white under 0. (100,
    // 103, 104) lies at 9 + 16 = 25, below 100, and comes out between its own colour and the
    // background. (100, 110, 100) lies at exactly 100 and is drawn unchanged.
    const Case cases[] = {
        {{100, 100, 100}, 2, {190, 190, 190}, {240, 240, 240}},
        {{100, 100, 100}, 0, {255, 255, 255}, {255, 255, 255}},
        {{100, 103, 104}, 2, {137, 139, 139}, {158, 159, 160}},
        {{100, 110, 100}, 2, {100, 110, 100}, {100, 110, 100}},  // D = tolerance^2
    };
    for (const Case& c : cases) {
        Records r = ForPlaten(8400, 9600, c.inkSelect);
        r.print.transparentColorOn = 1;
        // Packed with red in the low byte, as in FieldsFromTheRecords.
        r.print.transparentColor = 100 | 100 << 8 | 100 << 16;
        r.print.tolerance = 10;
        const PreviewPtr p = Make(r, 8400);
        FillPage(*p, c.colour);
        const auto rgb = Render(*p);
        EXPECT_EQ(PixelAt(rgb, *p, 0, 3), c.dark);
        EXPECT_EQ(PixelAt(rgb, *p, 0, 0), c.light);
    }
}

// ---- PNG --------------------------------------------------------------------

TEST(PreviewPng, DecodesToTheRenderedImage) {
    Records r = ForPlaten(8400, 9600, 2);
    const PreviewPtr rendered = Make(r, 8400);
    // Two previews are fed the same band: one is rendered and the other encoded, so the PNG is
    // compared with an image made by a different preview object.
    const PreviewPtr encoded = Make(r, 8400);
    // A diagonal gradient over the top of the page, with a mask.
    const std::int32_t lines = 960;
    std::vector<std::uint8_t> rgb(std::size_t{8400} * lines * 3);
    std::vector<std::uint8_t> mask(std::size_t{8400} * lines);
    for (std::size_t y = 0; y < lines; ++y) {
        for (std::size_t x = 0; x < 8400; ++x) {
            std::uint8_t* px = &rgb[(y * 8400 + x) * 3];
            // The largest values are 8399 / 33 = 254, 959 / 4 = 239, (8399 + 959) / 40 = 233 and
            // 8399 / 40 + 40 = 249, so no byte wraps.
            px[0] = static_cast<std::uint8_t>(x / 33);
            px[1] = static_cast<std::uint8_t>(y / 4);
            px[2] = static_cast<std::uint8_t>((x + y) / 40);
            mask[y * 8400 + x] = static_cast<std::uint8_t>(x / 40 + 40);
        }
    }
    AccumulateYMPreview(rendered.get(), rgb.data(), mask.data(), nullptr, 0, lines);
    AccumulateYMPreview(encoded.get(), rgb.data(), mask.data(), nullptr, 0, lines);
    const auto image = Render(*rendered);

    std::vector<std::uint8_t> png;
    ASSERT_EQ(YMEncodePreviewPng(encoded.get(), png), 0);
    const DecodedPng decoded = DecodePng(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 138u);
    EXPECT_EQ(decoded.height, 159u);
    EXPECT_EQ(decoded.bitDepth, 8);
    EXPECT_EQ(decoded.colourType, 2);
    EXPECT_EQ(decoded.interlace, 0);
    // The decoded rows equal the rendered buffer with no row padding and no alpha.
    EXPECT_EQ(decoded.pixels, image);

    const std::vector<std::string> chunks = PngChunkTypes(png);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    // Nothing appears between IHDR and IEND except IDAT chunks.
    for (std::size_t k = 1; k + 1 < chunks.size(); ++k) EXPECT_EQ(chunks[k], "IDAT");
}

TEST(PreviewPng, LibraryErrorGivesNoImage) {
    const PreviewPtr p = Make(ForPlaten(8400, 9600), 100);
    // A zero width is not a valid PNG width, so the encoding fails inside libpng; the call still
    // returns 0 and empties the output.
    p->thumbWidth = 0;
    std::vector<std::uint8_t> png{1};
    EXPECT_EQ(YMEncodePreviewPng(p.get(), png), 0);
    EXPECT_TRUE(png.empty());
    // The process lives on and encodes the next preview.
    const PreviewPtr next = Make(ForPlaten(8400, 9600), 100);
    ASSERT_EQ(YMEncodePreviewPng(next.get(), png), 0);
    EXPECT_TRUE(DecodePng(png).ok);
}

TEST(PreviewPng, NothingWithoutAPreview) {
    std::vector<std::uint8_t> png{1};
    // All three entry points take a null preview and return 0, and the encoder empties its output.
    EXPECT_EQ(YMEncodePreviewPng(nullptr, png), 0);
    EXPECT_TRUE(png.empty());
    EXPECT_EQ(AccumulateYMPreview(nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(FreeYMPreview(nullptr), 0);
}

}  // namespace
}  // namespace rasterprep::testing
