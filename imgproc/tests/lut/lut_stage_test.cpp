// The lookup table as the engine's stage.
#include <cstring>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "lut/lookup_table_stage.h"
#include "platform_testing/temp_root.h"
#include "stages/stage_table.h"

namespace rasterprep {
namespace {

// The production stage table's factory must build a ColorLutStage that opens the file and looks up
// lines.
TEST(LutStage, IsTheProductionLookupTable) {
    qz::testing::TempRoot root;
    const auto path = fixtures::DriverDirectory() / "stage.ymr";
    fixtures::WriteLutFile(path, 3, fixtures::GridAffineLut(5));
    YMPrintParam print{};
    YMJobParam job{};
    print.white.whiteUsed = 1;
    std::strcpy(print.lutPath, path.c_str());

    const StageTable production = ProductionStages();
    ASSERT_TRUE(production.lookupTable);
    std::int32_t error = 1;
    std::unique_ptr<LookupTable> table = production.lookupTable({&print, &job, 5}, error);
    ASSERT_EQ(error, 0);
    ASSERT_NE(table, nullptr);
    const auto* stage = dynamic_cast<const ColorLutStage*>(table.get());
    ASSERT_NE(stage, nullptr);

    // White in use: the marker colour comes out as full white.
    const std::uint8_t pixels[6] = {254, 254, 254, 16, 32, 48};
    std::uint16_t out[5][2] = {};
    std::uint16_t* lines[5] = {out[0], out[1], out[2], out[3], out[4]};
    // Pixel 16,32,48 on the affine grid gives 15 × 16 = 240 in channel 0 and 5 × (16 + 32 + 48) =
    // 480 in channel 3.
    ASSERT_EQ(stage->LookupLine(pixels, lines, 2, 0), 0);
    EXPECT_EQ(out[4][0], 4080);
    EXPECT_EQ(out[0][0], 0);
    EXPECT_EQ(out[0][1], 240);
    EXPECT_EQ(out[3][1], 80 * 6);

    // A second Release fails with kErrLutClose, and a lookup after release reports kErrLutMissing.
    EXPECT_EQ(table->Release(), 0);
    EXPECT_EQ(table->Release(), kErrLutClose);
    EXPECT_EQ(stage->LookupLine(pixels, lines, 2, 0), kErrLutMissing);
}

TEST(LutStage, FailedOpenMakesNothing) {
    qz::testing::TempRoot root;
    YMPrintParam print{};
    YMJobParam job{};
    std::strcpy(print.lutPath, "/nonexistent/x.ymr");
    std::int32_t error = 0;
    EXPECT_EQ(ColorLutStage::Open({&print, &job, 4}, error), nullptr);
    EXPECT_EQ(error, kErrLutOpen);
    // A null print parameter fails with kErrLutAlloc, not with an open error.
    EXPECT_EQ(ColorLutStage::Open({nullptr, &job, 4}, error), nullptr);
    EXPECT_EQ(error, kErrLutAlloc);
}

}  // namespace
}  // namespace rasterprep
