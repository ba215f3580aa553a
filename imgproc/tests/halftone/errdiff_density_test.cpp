// Both error diffusions keep the ink of a flat tone: the share of printed
// dots over a 256 x 256 patch stays within 0.01 of the level.
#include <bit>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "halftone_kit.h"

namespace rasterprep {
namespace {

struct Patch {
    HalftoneType type;
    int percent;
};

// Test names and failure messages show the family and tone, not the bytes.
void PrintTo(const Patch& p, std::ostream* os) {
    *os << (p.type == From2_Variable ? "Variable " : "Mirelda ") << p.percent << " %";
}

class ErrdiffDensityTest : public ::testing::TestWithParam<Patch> {};

TEST_P(ErrdiffDensityTest, FlatPatchKeepsItsInk) {
    constexpr std::int32_t kSide = 256;
    halftone_test::EngineArgs args;
    args.type = GetParam().type;
    args.planes = 1;
    args.width = kSide;
    auto engine = halftone_test::Open(args);
    ASSERT_TRUE(engine);
    const auto level = static_cast<std::uint16_t>(std::lround(GetParam().percent / 100.0 * 0xFF00));
    halftone_test::Lines lines(1, kSide, kSide / 8);
    lines.SetAll(std::vector<std::uint16_t>(kSide, level));
    long dots = 0;
    for (int line = 0; line < kSide; ++line) {
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        for (const std::uint8_t byte : lines.Bytes(0)) dots += std::popcount(byte);
    }
    EXPECT_NEAR(static_cast<double>(dots) / (kSide * kSide), level / double{0xFF00}, 0.01);
}

std::vector<Patch> Patches() {
    std::vector<Patch> patches;
    for (const HalftoneType type : {From2_Variable, From2_Mirelda}) {
        for (const int percent : {2, 10, 25, 50, 75, 90, 98}) patches.push_back({type, percent});
    }
    return patches;
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, ErrdiffDensityTest, ::testing::ValuesIn(Patches()),
                         [](const ::testing::TestParamInfo<Patch>& info) {
                             return std::string(info.param.type == From2_Variable ? "Variable"
                                                                                  : "Mirelda") +
                                    "_" + std::to_string(info.param.percent);
                         });

}  // namespace
}  // namespace rasterprep
