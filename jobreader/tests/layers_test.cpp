// The Total, the layer list, the preview converters and the memory budget.
#include <gtest/gtest.h>

#include "parse_helpers.h"

namespace ympreader::testing {
namespace {


// One converter call as recorded: which converter and set, its arguments, whether white was given,
// and the first four colour bytes.
struct Call {
    std::string converter;
    int set;  // 0 class-0 set, 1 the other
    int channels, extras, whiteOnly;
    bool white;
    std::size_t n;
    std::uint32_t background;
    std::vector<std::uint8_t> colour;
};

// Both sets get four lambdas that log each call instead of drawing; they hold calls by reference,
// so the vector must outlive every MakePreview.
PreviewConverters Recording(std::vector<Call>& calls) {
    const auto make = [&calls](std::string name, int set) {
        return [&calls, name, set](std::uint8_t*, const std::uint8_t* colour, int channels, int extras,
                                   const std::uint8_t* white, std::size_t n, int whiteOnly,
                                   std::uint32_t background) {
            // Four colour bytes are copied, so each call must be given at least four; white is
            // kept only as present or absent.
            calls.push_back({name, set, channels, extras, whiteOnly, white != nullptr, n, background,
                             std::vector<std::uint8_t>(colour, colour + 4)});
        };
    };
    PreviewConverters c;
    c.classZero = {make("NoWhite", 0), make("Overlay", 0), make("Under", 0), make("UnderAlt", 0)};
    c.classOther = {make("NoWhite", 1), make("Overlay", 1), make("Under", 1), make("UnderAlt", 1)};
    return c;
}

TEST(Layers, TotalKindsAndCounts) {
    JobBuilder b = MinimalJob(600, 600, 0x14);
    // The first block repeats twice, with full rasters on rows 0 and 1; the second is a tagged
    // block without colour. Layer 2 reads 8192 at the spot where layer 0 reads 4096.
    b.GraphicsStart({.repeats = 2, .dotModes = 0}).Compress(0).Raster(0x59, 0, kFull8).LineFeed(1)
        .Raster(0x59, 0, kFull8).GraphicsEnd();
    b.GraphicsStart({.colour = 0, .dotModes = 0, .layerTag = 1}).GraphicsEnd().End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    EXPECT_EQ(p.file->GetLayerCount(), 3);
    EXPECT_EQ(p.file->GetLayerKind(0), 1);
    EXPECT_EQ(p.file->GetLayerKind(2), 16);
    EXPECT_EQ(p.file->GetLayerKind(3), 3);
    EXPECT_EQ(p.file->GetLayerKind(4), 0);
    EXPECT_EQ(ColourAt(*p.file, 0, 0, 0, 0), 4096);
    EXPECT_EQ(ColourAt(*p.file, 2, 0, 0, 0), 8192);

    // Capped at full coverage; an 8-channel Total has kind 0x13.
    JobBuilder full = MinimalJob(600, 600, 0x34);
    full.GraphicsStart({.repeats = 2, .dotModes = 0}).Compress(0);
    // Eight full rows are summed into the Total, which holds at 16384.
    for (std::uint16_t l = 0; l < 8; ++l) full.LineFeed(l).Raster(0x59, 0, kFull8);
    const Parsed f = ParseJob(full.GraphicsEnd().End().Take());
    EXPECT_EQ(ColourAt(*f.file, 1, 0, 0, 0), 16384);
    EXPECT_EQ(f.file->GetLayerKind(2), 0x13);
    EXPECT_EQ(f.file->GetLayerCount(), 2);

    JobBuilder five = MinimalJob(600, 600);
    for (int i = 0; i < 5; ++i) five.GraphicsStart({}).GraphicsEnd();
    const Parsed v = ParseJob(five.End().Take());
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.file->GetLayerCount(), 5);
    // Five blocks give five layers but six plane sets.
    EXPECT_EQ(v.file->PlaneSets().size(), 6u);

    JobBuilder one = MinimalJob(600, 600);
    EXPECT_EQ(ParseJob(one.GraphicsStart({}).GraphicsEnd().End().Take()).file->GetLayerCount(), 1);
}

TEST(Layers, MissingGraphicsEndIsSupplied) {
    JobBuilder b = MinimalJob(600, 600, 0x14);
    // The second graphics start comes with no graphics end before it, and the job ends without
    // one. It still parses, and all three layers render.
    b.GraphicsStart({.dotModes = 0}).Compress(0).Raster(0x59, 0, kFull8).GraphicsStart({.dotModes = 0}).End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    std::vector<Call> calls;
    p.file->SetPreviewConverters(Recording(calls));
    for (int layer = 0; layer < 3; ++layer) EXPECT_EQ(p.file->MakePreview(layer, 0, false, false, 0), 1);
}

TEST(Layers, StartAndEndOnlyRendersNothing) {
    JobBuilder b;
    b.Start(0x14).End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.file->GetLayerCount(), 1);
    // A job with start and end alone still has a colour plane, yet its one layer makes no preview
    // and calls no converter.
    EXPECT_FALSE(p.file->PlaneSets().back().colour.empty());
    std::vector<Call> calls;
    p.file->SetPreviewConverters(Recording(calls));
    EXPECT_EQ(p.file->MakePreview(0, 0, false, false, 0), 0);
    EXPECT_TRUE(calls.empty());
}

TEST(Layers, ConverterChoice) {
    struct Case {
        const char* name;
        std::uint8_t ink;
        std::uint8_t byte11, byte12;
        bool whiteBlock;
        std::uint16_t xDpi;
        std::string converter;
        int set;
        bool white;
        std::uint32_t background;
    };
    // The ink, settings bytes 11 and 12, the block's white mode and xDpi choose the converter.
    // xDpi 600 selects set 0. A job without white passes 0xFFFFFF instead of the caller's
    // background.
    const Case cases[] = {
        {"colour only", 0x10, 0, 0, false, 1200, "Overlay", 1, false, 0xFFFFFF},
        {"under alt", 0x14, 0, 1, true, 1200, "UnderAlt", 1, true, 0x445566},
        {"under", 0x14, 0, 0, true, 1200, "Under", 1, true, 0x445566},
        {"white over", 0x14, 1, 0, true, 1200, "Overlay", 1, true, 0x445566},
        {"class 0", 0x14, 0, 0, true, 600, "Under", 0, true, 0x445566},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::uint8_t, 32> ds{};
        ds[11] = c.byte11;
        ds[12] = c.byte12;
        JobBuilder b = MinimalJob(600, 600, c.ink);
        b.DriverSettings(ds);
        b.GraphicsStart({.whiteMode = static_cast<std::uint8_t>(c.whiteBlock ? 2 : 0), .xDpi = c.xDpi})
            .GraphicsEnd().End();
        const Parsed p = ParseJob(b.Take());
        ASSERT_EQ(p.code, 0) << p.detail;
        std::vector<Call> calls;
        p.file->SetPreviewConverters(Recording(calls));
        ASSERT_EQ(p.file->MakePreview(0, 1, true, false, 0x445566), 1);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].converter, c.converter);
        EXPECT_EQ(calls[0].set, c.set);
        EXPECT_EQ(calls[0].white, c.white);
        EXPECT_EQ(calls[0].background, c.background);
        EXPECT_EQ(calls[0].whiteOnly, c.ink == 0x10 ? 0 : 1);
        EXPECT_EQ(calls[0].extras, 2);
        std::size_t n = 0;
        for (const Call& call : calls) n += call.n;
        // Whatever the split, the calls together cover 150 x 300 pixels for the 600 x 600 platen.
        EXPECT_EQ(n, 150u * 300u);
    }
}

TEST(Layers, PreviewUsesTheTotalsWhiteAndLevels) {
    JobBuilder b = MinimalJob(600, 600, 0x14);
    // The white-only first block and the colour block after it feed the Total, which is previewed
    // as layer 1.
    b.GraphicsStart({.whiteMode = 3, .dotModes = 5}).Compress(0).Raster(0x63, 0, kFull8).GraphicsEnd();
    b.GraphicsStart({.colour = 1, .dotModes = 1}).Compress(0);
    // Levels: 16384 -> 64, 127 -> 0, 128 -> 1 (a value past 16384 gives 64).
    for (std::uint16_t l = 0; l < 8; ++l) b.LineFeed(l).Raster(0x59, 0, Bytes{0xFF});
    // A zero raster on row 0 of the next channel gives that level 0.
    b.LineFeed(0).Raster(0x5A, 0, Bytes{0x00});
    b.GraphicsEnd().End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    std::vector<Call> calls;
    p.file->SetPreviewConverters(Recording(calls));
    ASSERT_EQ(p.file->MakePreview(1, 0, false, true, 0), 1);
    EXPECT_TRUE(calls[0].white);  // the Total's white
    EXPECT_EQ(calls[0].extras, 1);
    EXPECT_EQ(calls[0].colour[0], 64);
    EXPECT_EQ(calls[0].colour[1], 0);
    // Layer 9 does not exist: MakePreview returns 0.
    EXPECT_EQ(p.file->MakePreview(9, 0, false, false, 0), 0);
}

// The memory budget: each allocation refused one byte short gives its code.
TEST(Memory, BudgetOneByteShort) {
    // The job is rebuilt each time because ParseJob takes its bytes.
    const auto job = [] {
        JobBuilder b = MinimalJob(600, 600, 0x14);
        b.GraphicsStart({.whiteMode = 2, .dotModes = 5}).GraphicsEnd().End();
        return b.Take();
    };
    JobBuilder startOnly;
    startOnly.Start(0x14);
    // What a start-only job charges is the fixed cost of the lists, the base of every budget
    // below.
    const std::uint64_t lists = ParseJob(startOnly.Take()).file->MemoryCharged();
    // Preview is 3 bytes per pixel of 150 x 300; colour is 4 channels of 2 bytes; white is 2
    // bytes.
    const std::uint64_t lineBuffer = 300, previewImage = 3 * 150 * 300, colour = 150 * 300 * 4 * 2,
                        white = 150 * 300 * 2;
    struct Case {
        std::uint64_t budget;
        int code;
    };
    // Each budget falls one byte short of the next allocation in turn: line buffer, preview image,
    // colour, white, then the second set's colour and white without a second line buffer.
    const Case cases[] = {
        {lists + lineBuffer - 1, -61},
        {lists + lineBuffer + previewImage - 1, -70},
        {lists + lineBuffer + previewImage + colour - 1, -71},
        {lists + lineBuffer + previewImage + colour + white - 1, -62},
        {lists + previewImage + 2 * (colour + white) - 1, -62},
    };
    for (const Case& c : cases) {
        const Parsed p = ParseJob(job(), 0, true, c.budget);
        EXPECT_EQ(p.code, c.code) << c.budget;
        EXPECT_EQ(p.detail, "alloc DIB memory");
    }
    // With the Total's white refused, the list still holds two layers, the last of kind 3.
    const Parsed total = ParseJob(job(), 0, true, lists + previewImage + 2 * (colour + white) - 1);
    EXPECT_EQ(total.file->Layers().size(), 2u);
    EXPECT_EQ(total.file->Layers().back().kind, 3);
}

TEST(Memory, HugePlatenStaysWithinTheBudget) {
    // At 65535 x 65535 with ink 0x34, the colour allocation is refused with -71, and the peak
    // charge never went past the default budget.
    JobBuilder b = MinimalJob(65535, 65535, 0x34);
    b.GraphicsStart({}).GraphicsEnd().End();
    const Parsed p = ParseJob(b.Take());
    EXPECT_EQ(p.code, -71);
    EXPECT_LE(p.file->PeakMemoryCharged(), kDefaultMemoryBudget);
}

}  // namespace
}  // namespace ympreader::testing
