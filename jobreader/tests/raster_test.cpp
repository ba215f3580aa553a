// Raster records: dot weights, placement, decoding forms and their errors,
// the white choice and the block skip.
#include <gtest/gtest.h>

#include <algorithm>

#include "dot_weights.h"
#include "parse_helpers.h"

namespace ympreader::testing {
namespace {


// A 600 x 600 platen (150 rows, line buffer 300) with one block open.
JobBuilder OpenBlock(GraphicsStartFields gs = {}, std::uint8_t ink = 0x14, std::uint8_t compress = 0) {
    // Stops after the graphics-start and compress records. Callers append raster records and
    // choose whether to close the block and the job, so cases that leave them open test cut-off
    // input.
    JobBuilder b = MinimalJob(600, 600, ink);
    b.GraphicsStart(gs).Compress(compress);
    return b;
}

// In modes 0 and 1, a 0xFF byte weighs 2048. In mode 0, 0x81, with two of its eight bits set,
// weighs 512.
TEST(Raster, DotWeights) {
    EXPECT_EQ(DotWeights(0)[0xFF], 2048);
    EXPECT_EQ(DotWeights(0)[0x81], 512);
    EXPECT_EQ(DotWeights(1)[0xFF], 2048);
    EXPECT_EQ(DotWeights(1)[0x55], 682);
    EXPECT_EQ(DotWeights(1)[0xE4], 1024);
    // Each entry is trunc(s x 2048 / 12) for a field sum s; for example, 5 gives 10240 / 12 = 853.
    const int table[13] = {0, 170, 341, 512, 682, 853, 1024, 1194, 1365, 1536, 1706, 1877, 2048};
    // Bytes of sum s: s split over the four 2-bit fields.
    for (int s = 0; s <= 12; ++s) {
        // This fills the low fields first, at most 3 in each: s = 5 gives fields 3 and 2, which is
        // byte 0x0B.
        unsigned b = 0, left = static_cast<unsigned>(s);
        for (int f = 0; f < 4; ++f) {
            const unsigned v = left < 3 ? left : 3;
            b |= v << (2 * f);
            left -= v;
        }
        EXPECT_EQ(DotWeights(2)[b], table[s]) << s;
    }
}

TEST(Raster, PlacementAndFirstByteIndex) {
    // Lines 0-7 of 0xFF at dot mode 0, direction 0: the bottom row.
    JobBuilder b = OpenBlock({.direction = 0, .dotModes = 0});
    for (std::uint16_t l = 0; l < 8; ++l) b.LineFeed(l).Raster(0x59, 0, Bytes{0xFF});
    b.LineFeed(8).Raster(0x59, 40, Bytes{0xFF}).LineFeed(1200).Raster(0x59, 0, Bytes{0xFF});
    const Parsed p = ParseJob(b.GraphicsEnd().End().Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    EXPECT_EQ(p.file->PlaneSets()[0].width, 152);
    // Reads channel 0 of the first entry of row 149 directly. 16384 is eight times the 2048 of one
    // 0xFF byte: the eight lines add up in one row.
    EXPECT_EQ(p.file->PlaneSets()[0].colour[(149 * 152) * 4], 16384);
    EXPECT_EQ(ColourAt(*p.file, 0, 148, 5, 0), 2048);  // 40 dots at dot mode 0: index 5

    // Direction 1, dot mode 1: 24 dots give index 6.
    JobBuilder d = OpenBlock({.direction = 1, .dotModes = 1});
    d.LineFeed(0).Raster(0x5A, 24, Bytes{0xFF});
    const Parsed q = ParseJob(d.GraphicsEnd().End().Take());
    ASSERT_EQ(q.code, 0);
    EXPECT_EQ(q.file->PlaneSets()[0].width, 300);
    EXPECT_EQ(ColourAt(*q.file, 0, 0, 6, 1), 2048);
}

// Each malformed record must fail with its own code and a detail naming its channel. For code 0xAB
// the detail ends with an empty name and the code is -79.
TEST(Raster, ErrorsCarryTheChannel) {
    struct Case {
        const char* name;
        Bytes bytes;
        int code;
        std::string detail;
    };
    const auto narrow = [](std::uint16_t code) {
        // 2-bit dots double the first byte index: 1200 / 8 x 2 = 300, the end
        // of a 1-inch line.
        JobBuilder b = MinimalJob(600, 600, 0x14);
        b.GraphicsStart({.whiteMode = 2, .dotModes = 5}).Compress(0).Raster(code, 1200, Bytes(50, 1));
        return b.Take();
    };
    std::vector<Case> cases;
    cases.push_back({"raw overflow C", narrow(0x59), -1079, "overflow raw raster. C"});
    cases.push_back({"raw overflow W4ch Reverse", narrow(0x64), -2379, "overflow raw raster. W4ch Reverse"});
    cases.push_back({"raw overflow channel 4", narrow(0xAB), -79, "overflow raw raster. "});
    cases.push_back({"header cut on K", OpenBlock().Sharp(0x57, Bytes{0, 0}).End().Take(), -1332, "K"});
    cases.push_back({"raw cut", OpenBlock().RasterEncoded(0x59, 0, Bytes{1, 2}, 20).Take(), -1080,
                     "incomplete raw raster. C"});
    // Ends the job after the record, so the failure comes from the encoding and not from a missing
    // end.
    const auto packed = [](std::span<const std::uint8_t> enc, std::optional<std::uint32_t> len = {}) {
        return OpenBlock({}, 0x14, 1).RasterEncoded(0x5A, 0, enc, len).End().Take();
    };
    cases.push_back({"PackBits control cut", OpenBlock({}, 0x14, 1).RasterEncoded(0x5A, 0, Bytes{}, 8).Take(), -1181, "incomplete compress raster. M"});
    cases.push_back({"PackBits repeat cut", OpenBlock({}, 0x14, 1).RasterEncoded(0x5A, 0, Bytes{0x80}, 10).Cut(3).Take(),
                     -1182, "incomplete compress repeat raster. M"});
    // Each 0x80 repeat gives 129 bytes, as PackBitsRuns shows; three of them make 387, past the
    // 300-byte line.
    cases.push_back({"PackBits repeat overflow", packed(Bytes{0x80, 1, 0x80, 1, 0x80, 1}), -1183,
                     "overflow compress repeat raster. M"});
    // Each 0x7F control is followed by 128 literal bytes; three of them make 384, past the
    // 300-byte line.
    Bytes longLiteral;
    for (int i = 0; i < 3; ++i) {
        longLiteral.push_back(0x7F);
        longLiteral.insert(longLiteral.end(), 128, 7);
    }
    cases.push_back({"PackBits literal overflow", packed(longLiteral), -1184, "overflow compress raw raster. M"});
    cases.push_back({"PackBits literal cut", OpenBlock({}, 0x14, 1).RasterEncoded(0x5A, 0, Bytes{5, 1}, 12).Cut(2).Take(),
                     -1185, "incomplete compress raw raster. M"});
    // The first half of a stream, one byte of it flipped.
    const Bytes whole = Deflate(Bytes(64, 0x5A));
    Bytes corrupt(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    corrupt.back() ^= 0xFF;
    cases.push_back({"corrupt zlib", OpenBlock({}, 0x14, 2).RasterEncoded(0x59, 0, corrupt).End().Take(), -1081,
                     "incomplete compress raster. C"});
    // The 400 bytes inflate past the 300-byte line even though the stream itself is intact.
    const Bytes tooLong(400, 0xAA);
    cases.push_back({"over-long zlib", OpenBlock({}, 0x14, 2).Raster(0x59, 0, tooLong, RasterForm::kDeflate).End().Take(),
                     -1084, "overflow compress raw raster. C"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = ParseJob(std::move(c.bytes));
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.detail, c.detail);
    }
}

// The line holds the platen's width (1/600 inch) at 1200 dpi, 2-bit dots:
// width / 2 bytes, a half byte rounded up; raw data may end at its last byte
// and not one byte later. Whole inches and parts of an inch alike.
TEST(Raster, LineEndsAtThePlatenEdge) {
    struct Case {
        int platenWidth;
        int lineBytes;
    };
    for (const Case c : {Case{8600, 4300}, Case{8400, 4200}, Case{1000, 500}, Case{599, 300}, Case{1, 1}}) {
        SCOPED_TRACE(c.platenWidth);
        // job(n) puts one byte at byte index n, passed as n x 8 dots as at dot mode 0. Index
        // lineBytes - 1 must parse, and index lineBytes must fail.
        const auto job = [&](int firstByte) {
            JobBuilder b = MinimalJob(static_cast<std::uint16_t>(c.platenWidth), 600);
            b.GraphicsStart({.dotModes = 0})
                .Compress(0)
                .Raster(0x59, static_cast<std::uint16_t>(firstByte * 8), Bytes(1, 0xFF));
            return b.GraphicsEnd().End().Take();
        };
        const Parsed fits = ParseJob(job(c.lineBytes - 1));
        EXPECT_EQ(fits.code, 0) << fits.detail;
        EXPECT_EQ(fits.file->LineBufferSize(), c.lineBytes);
        const Parsed past = ParseJob(job(c.lineBytes));
        EXPECT_EQ(past.code, -1079);
        EXPECT_EQ(past.detail, "overflow raw raster. C");
    }
}

TEST(Raster, PackBitsRuns) {
    struct Case {
        Bytes encoded;
        int entries;
    };
    // A repeat control gives 257 minus its value: 0x80 gives 129, 0xFF gives 2, and 0x82 then 0xFE
    // give 127 + 3 = 130. The control 0x01 copies the two literal 0xFF bytes.
    const Case cases[] = {{{0x80, 0xFF}, 129}, {{0xFF, 0xFF}, 2}, {{0x82, 0xFF, 0xFE, 0xFF}, 130},
                          {{0x01, 0xFF, 0xFF, 0x80}, 2}};
    for (const Case& c : cases) {
        JobBuilder b = OpenBlock({.dotModes = 1}, 0x14, 1);
        const Parsed p = ParseJob(b.RasterEncoded(0x59, 0, c.encoded).GraphicsEnd().End().Take());
        ASSERT_EQ(p.code, 0) << p.detail;
        int filled = 0;
        // Counts the full entries across the 300 entries of row 0, channel 0.
        for (int i = 0; i < 300; ++i) filled += ColourAt(*p.file, 0, 0, i, 0) == 2048 ? 1 : 0;
        EXPECT_EQ(filled, c.entries);
    }
}

// The same 120-byte line must fill the colour planes identically whether stored raw, as PackBits
// or deflated, under compress modes 0, 1 and 2.
TEST(Raster, FormsGiveTheSamePlanes) {
    Bytes line(120);
    // Multiplying by 29 gives varied bytes, so that runs and literals both occur.
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(i * 29 + 3);
    std::vector<std::uint16_t> reference;
    for (const auto& [form, mode] : {std::pair{RasterForm::kRaw, 0}, std::pair{RasterForm::kPackBits, 1},
                                     std::pair{RasterForm::kDeflate, 2}}) {
        JobBuilder b = OpenBlock({}, 0x14, static_cast<std::uint8_t>(mode));
        const Parsed p = ParseJob(b.LineFeed(3).Raster(0x58, 32, line, form).GraphicsEnd().End().Take());
        ASSERT_EQ(p.code, 0) << p.detail;
        const auto colour = p.file->PlaneSets()[0].colour;
        std::vector<std::uint16_t> got(colour.begin(), colour.end());
        if (reference.empty()) {
            reference = got;
            // The reference must not be all zeros; otherwise three empty planes would match and
            // pass.
            EXPECT_NE(std::count(got.begin(), got.end(), 0), static_cast<long>(got.size()));
        } else {
            EXPECT_EQ(got, reference) << mode;
        }
    }
}

// Under each of the four white choices passed to Parse, only the codes in fed[choice] put ink in
// the white plane. Codes 0x63 and 0x64 feed it under every choice.
TEST(Raster, WhiteChannelChoice) {
    const std::uint16_t codes[] = {0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64};
    const std::vector<std::uint16_t> fed[4] = {{0x5D, 0x61, 0x63, 0x64}, {0x5E, 0x62, 0x63, 0x64},
                                               {0x5C, 0x60, 0x63, 0x64}, {0x5B, 0x5F, 0x63, 0x64}};
    for (int choice = 0; choice < 4; ++choice) {
        for (const std::uint16_t code : codes) {
            JobBuilder b = OpenBlock({.whiteMode = 3, .dotModes = 5});
            const Parsed p = ParseJob(b.Raster(code, 0, Bytes{0xFF}).GraphicsEnd().End().Take(), choice);
            ASSERT_EQ(p.code, 0) << p.detail;
            const bool expected =
                std::find(fed[choice].begin(), fed[choice].end(), code) != fed[choice].end();
            EXPECT_EQ(WhiteAt(*p.file, 0, 0, 0) != 0, expected) << choice << " " << code;
        }
    }
    // An unselected white code is still decoded: its overflow fails.
    JobBuilder b = OpenBlock({.whiteMode = 3, .dotModes = 5});
    // 301 bytes pass the 300-byte line, so decoding fails with -1479 even though choice 0 does not
    // feed 0x5B to the plane.
    EXPECT_EQ(ParseJob(b.Raster(0x5B, 0, Bytes(301, 1)).End().Take(), 0).code, -1479);
}

TEST(Raster, BlockSkipAndDroppedData) {
    JobBuilder b = MinimalJob(600, 600, 0x10);
    b.GraphicsStart({.dotModes = 0}).Raster(0x59, 0, kFull8).GraphicsEnd();
    b.GraphicsStart({.colour = 0, .whiteMode = 0, .dotModes = 5}).Compress(0).Raster(0x59, 0, kFull8);
    b.GraphicsEnd().End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    // The colour-0, white-mode-0 block adds no plane set of its own.
    EXPECT_EQ(p.file->PlaneSets().size(), 2u);  // the block and the Total
    EXPECT_EQ(p.file->Layers().size(), 2u);

    // Its records are still checked.
    JobBuilder c = MinimalJob(600, 600, 0x10);
    c.GraphicsStart({.dotModes = 0}).GraphicsEnd().GraphicsStart({.colour = 0, .dotModes = 5}).Compress(0);
    // The 400 bytes overflow inside the colour-0 block, and the job still fails with the C
    // overflow code.
    EXPECT_EQ(ParseJob(c.Raster(0x59, 0, Bytes(400, 1)).End().Take()).code, -1079);

    // Channels 4-7 of a 4-channel job, white without a white plane, bytes
    // past the plane width: dropped.
    JobBuilder d = MinimalJob(600, 600, 0x14);
    // Bytes from 0x59 start at entry 150. Entries 150 and 151 fit the 152-wide plane, and the rest
    // stay within the 300-byte line but are dropped instead of failing.
    d.GraphicsStart({.dotModes = 0}).Compress(0).Raster(0xAB, 0, kFull8).Raster(0x94, 0, kFull8)
        .Raster(0x63, 0, kFull8).Raster(0x59, 8 * 150, Bytes(150, 0xFF)).GraphicsEnd().End();
    const Parsed q = ParseJob(d.Take());
    EXPECT_EQ(q.code, 0) << q.detail;
    EXPECT_EQ(ColourAt(*q.file, 0, 0, 151, 0), 2048);
}

}  // namespace
}  // namespace ympreader::testing
