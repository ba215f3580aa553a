// Error-diffusion and random-threshold engines on several threads, and
// several engines in one process: each gives the bytes it gives alone.
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "halftone_kit.h"

namespace rasterprep {
namespace {

using halftone_test::EngineArgs;
using halftone_test::EnginePtr;
using halftone_test::Open;

constexpr std::int32_t kWidth = 123;
constexpr std::int32_t kBytes = (kWidth + 7) / 8;
constexpr std::int32_t kPlanes = 7;
constexpr int kLines = 50;

using halftone_test::Range;
constexpr auto& kRanges = halftone_test::kLeadRanges;

// A page of kLines ramp lines, seven planes over six channels.
class Page : public halftone_test::BandPage {
public:
    Page()
        : BandPage(LineSetShape{kLines, kWidth, kPlanes, 6, true}, kBytes,
                   [](std::int32_t width, std::int32_t seed) { return halftone_test::Ramp(width, seed); }) {}
};

EnginePtr OpenSeven(HalftoneType type) { return Open(EngineArgs{type, kPlanes, kWidth, 6, 0, 0}); }

// Every line, every range in turn, on the calling thread.
std::vector<std::uint8_t> SoloPage(HalftoneType type) {
    auto engine = OpenSeven(type);
    Page page;
    for (int i = 0; i < kLines; ++i) {
        for (const Range r : kRanges) EXPECT_EQ(page.Halftone(engine.get(), i, r), 0);
    }
    return page.Bytes();
}

class ScreenJobsTest : public ::testing::TestWithParam<HalftoneType> {};

TEST_P(ScreenJobsTest, FourRangesOnFourThreadsMatchOneThread) {
    const std::vector<std::uint8_t> solo = SoloPage(GetParam());
    auto engine = OpenSeven(GetParam());
    Page page;
    std::vector<std::thread> threads;
    for (const Range r : kRanges) {
        threads.emplace_back([&, r] {
            for (int i = 0; i < kLines; ++i) page.Halftone(engine.get(), i, r);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(page.Bytes(), solo);
}

TEST_P(ScreenJobsTest, TwoEnginesOnTwoThreadsEachGiveTheirOwnBytes) {
    const std::vector<std::uint8_t> solo = SoloPage(GetParam());
    std::vector<std::uint8_t> results[2];
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&result] { result = SoloPage(GetParam()); });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(results[0], solo);
    EXPECT_EQ(results[1], solo);
}

TEST_P(ScreenJobsTest, SamePageTwiceGivesTheSameBytes) {
    EXPECT_EQ(SoloPage(GetParam()), SoloPage(GetParam()));
}

// Two engines of one family driven line by line in turn, and an engine of
// the other family made half-way through a page: none disturbs the other.
TEST_P(ScreenJobsTest, InterleavedEnginesEachGiveTheirOwnBytes) {
    const HalftoneType other = GetParam() == From2_Variable ? From2_Mirelda : From2_Variable;
    const std::vector<std::uint8_t> solo = SoloPage(GetParam());
    const std::vector<std::uint8_t> otherSolo = SoloPage(other);

    auto first = OpenSeven(GetParam());
    auto second = OpenSeven(GetParam());
    EnginePtr third;
    Page a, b, c;
    for (int i = 0; i < kLines; ++i) {
        if (i == kLines / 2) third = OpenSeven(other);
        for (const Range r : kRanges) {
            ASSERT_EQ(a.Halftone(first.get(), i, r), 0);
            ASSERT_EQ(b.Halftone(second.get(), i, r), 0);
            if (third) {
                ASSERT_EQ(c.Halftone(third.get(), i - kLines / 2, r), 0);
            }
        }
    }
    EXPECT_EQ(a.Bytes(), solo);
    EXPECT_EQ(b.Bytes(), solo);
    // The late engine's first half-page is the other family's solo start.
    const auto late = c.Bytes();
    const std::size_t half = static_cast<std::size_t>(kLines / 2) * kPlanes * kBytes;
    EXPECT_TRUE(std::equal(late.begin(), late.begin() + static_cast<std::ptrdiff_t>(half),
                           otherSolo.begin()));
}

INSTANTIATE_TEST_SUITE_P(StatefulScreens, ScreenJobsTest,
                         ::testing::Values(From2_Mirelda, From2_Variable, RandomThreshold),
                         [](const ::testing::TestParamInfo<HalftoneType>& info) {
                             return info.param == From2_Variable  ? "Variable"
                                    : info.param == From2_Mirelda ? "Mirelda"
                                                                  : "RandomThreshold";
                         });

}  // namespace
}  // namespace rasterprep
