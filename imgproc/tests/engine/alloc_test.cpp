// Bands allocate nothing per line: after a band of the tallest height, a
// band half as tall and one as tall make the same number of allocations.
#include "engine/engine_fixture.h"
#include "platform_testing/alloc_counter.h"

namespace rasterprep::testing {
namespace {

TEST_F(EngineTest, BandsAllocateNothingPerLine) {
    kit::SetColourWhite(records);
    records.job.extraInk = 1;
    records.print.resolution.yMode = 4;
    SetRadius(2);
    ASSERT_EQ(Build(128, 2), 0);
    for (const auto& encoder : encoders) encoder->record = false;
    stages.log.quiet = true;
    const std::vector<std::uint8_t> tall = BandRows(0, 128, kWidth);

    const auto band = [&](std::int32_t h) {
        const long before = qz::testing::AllocationCount();
        std::int32_t code = engine->SeparateBand(BandInput{tall.data()}, 0, h, *separated, 0);
        if (code == 0) code = engine->CutWhiteBand(*separated, *choked, h);
        if (code == 0)
            code = engine->MakeBlockData(*choked, *halftoned, h, records.print.resolution);
        if (code == 0) {
            code = engine->OutputBand(Output(), *halftoned, *choked, h,
                                      SlotFactor(records.print.resolution.yMode), 0);
        }
        const long allocations = qz::testing::AllocationCount() - before;
        EXPECT_EQ(code, 0);
        return allocations;
    };
    band(128);
    const long half = band(64);
    const long full = band(128);
    EXPECT_EQ(half, full);
    // One per worker thread: three slices and three plane pairs.
    EXPECT_LE(full, 6);
}

}  // namespace
}  // namespace rasterprep::testing
