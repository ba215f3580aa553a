// The finishing-fluid encoder: a 16-bit line in, outputs A and B out.
#include <gtest/gtest.h>

#include "encoder/dot_count.h"
#include "encoder/fluid_amount.h"
#include "encoder/fluid_screen.h"
#include "encoder_harness.h"

namespace rasterprep::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FluidLine : public EncoderHarness {
protected:
    static constexpr std::int32_t kPixels = 200;
    static constexpr std::int32_t kLineBytes = 2 * (kPixels + 7) / 8;  // 2-bit lines: 50 bytes

    void SetUp() override {
        auto config = Config(kFluidBlock, 3, kLineBytes);
        config.lineWidth = kPixels;
        config.finishingFluid = 3;
        encoder = Make(config);
        lines = WideLines(4, 4, kPixels, 3);
        // Pixels 40-159 carry ink on one channel or another; the rest none.
        for (int p = 40; p < 160; ++p) (*lines)[0].lines16[p % 4][p] = static_cast<std::uint16_t>(p * 400);
    }

    // What the screen makes of line `set` at output line `lineNumber`.
    std::pair<Bytes, Bytes> Expected(const LineRecord& set, std::int32_t lineNumber) const {
        std::vector<std::uint16_t> amounts(kPixels);
        FluidAmounts(set, false, 1.0f, Ym(encoder).curve(), FluidLevel(false, 3), amounts);
        Bytes a(kLineBytes), b(kLineBytes);
        ScreenFluid(amounts, lineNumber, a, b);
        return {a, b};
    }

    std::unique_ptr<PlaneEncoder> encoder;
    std::unique_ptr<LineSet> lines;
};

TEST_F(FluidLine, SendsAThenBUnderOneLfAndCountsBoth) {
    ASSERT_EQ(encoder->EncodeFluidLine((*lines)[0], 0), 0);
    const auto records = Records();
    ASSERT_EQ(Codes(records), (std::vector<std::uint16_t>{0x56, 0x93, 0x94}));
    const auto [a, b] = Expected((*lines)[0], 0);
    EXPECT_EQ(DecodeRaster(records[1].payload, 0, true, kLineBytes), a);
    EXPECT_EQ(DecodeRaster(records[2].payload, 0, true, kLineBytes), b);
    // The blank ends are cut: the ink starts at pixel 40, byte 10.
    EXPECT_GE(Be16(records[1].payload.data()), 40);

    const DotSizes dotsA = CountTwoBitDots(a), dotsB = CountTwoBitDots(b);
    EXPECT_GT(dotsA.large + dotsA.medium + dotsA.small, 0u);
    EXPECT_EQ(Dots(encoder, 8, 0), static_cast<std::int32_t>(dotsA.large));
    EXPECT_EQ(Dots(encoder, 8, 1), static_cast<std::int32_t>(dotsA.medium));
    EXPECT_EQ(Dots(encoder, 8, 2), static_cast<std::int32_t>(dotsA.small));
    EXPECT_EQ(Dots(encoder, 9, 0), static_cast<std::int32_t>(dotsB.large));
    EXPECT_EQ(Dots(encoder, 9, 2), static_cast<std::int32_t>(dotsB.small));
}

TEST_F(FluidLine, BlankAndInklessLinesOnlyAdvanceTheLine) {
    (*lines)[1].blank = 1;
    ASSERT_EQ(encoder->EncodeFluidLine((*lines)[1], 0), 0);  // blank record
    ASSERT_EQ(encoder->EncodeFluidLine((*lines)[2], 0), 0);  // no ink
    EXPECT_TRUE(host.held(kBlockStream).empty());
    EXPECT_EQ(Ym(encoder).lineNumber(), 2);

    // The next line is screened with table row 2 and goes out as line 2.
    ASSERT_EQ(encoder->EncodeFluidLine((*lines)[0], 0), 0);
    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Be16(records[0].payload.data()), 2);
    EXPECT_EQ(DecodeRaster(records[1].payload, 0, true, kLineBytes), Expected((*lines)[0], 2).first);
}

TEST_F(FluidLine, AlternativeFlagSendsNoFluidRaster) {
    ASSERT_EQ(encoder->EncodeFluidLine((*lines)[0], 1), 0);
    EXPECT_EQ(Codes(Records()), (std::vector<std::uint16_t>{0x56}));
    EXPECT_GT(Dots(encoder, 8, 0) + Dots(encoder, 8, 1) + Dots(encoder, 8, 2), 0);
}

TEST_F(FluidLine, LinesWiderThanTheEncoderAreRefused) {
    auto wide = WideLines(4, 4, kPixels + 1);
    EXPECT_EQ(encoder->EncodeFluidLine((*wide)[0], 0), -243);
}

}  // namespace
}  // namespace rasterprep::testing
