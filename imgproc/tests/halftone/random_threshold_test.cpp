#include "halftone/random_threshold.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "halftone_kit.h"

namespace rasterprep {
namespace {

using halftone_test::EngineArgs;
using halftone_test::Lines;
using halftone_test::Open;

class RandomThresholdTest : public ::testing::Test {
protected:
    void SetUp() override { ResetXoshiroStateForTesting(); }
    void TearDown() override { ResetXoshiroStateForTesting(); }

    static EngineArgs Args(std::int32_t width, std::int32_t xMode = 0, std::int32_t planes = 2) {
        EngineArgs a;
        a.type = RandomThreshold;
        a.width = width;
        a.xMode = xMode;
        a.planes = planes;
        return a;
    }
};

TEST_F(RandomThresholdTest, GeneratorGivesThePublishedSequence) {
    XoshiroState s = CurrentXoshiroState();
    EXPECT_EQ(s, kXoshiroInitial);
    const std::uint32_t expected[] = {0x32D1B38A, 0x15FAD5C6, 0x33AE6883, 0xF9FFBD3B,
                                      0xA9A23BC6, 0xE6896B79, 0x32911AF4, 0x12B7C06D};
    for (const std::uint32_t e : expected) EXPECT_EQ(XoshiroNext(s), e);
}

TEST_F(RandomThresholdTest, LinesGiveTheirBytes) {
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t xMode;
        std::uint16_t level;
        std::vector<std::uint8_t> channel0;
    };
    const Case cases[] = {
        {"8 pixels at 1/2", 8, 0, 0x2000, {0x43}},
        {"double width, 4 pixels", 4, 3, 0x2000, {0x74}},
        {"5 pixels, partial byte", 5, 0, 0x2000, {0x40}},
        {"5 pixels always printing", 5, 0, 0x4000, {0xF8}},
        {"double width, 5 pixels always printing", 5, 3, 0x4000, {0xFF, 0xC0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetXoshiroStateForTesting();
        auto engine = Open(Args(c.width, c.xMode, 1));
        ASSERT_TRUE(engine);
        Lines lines(1, c.width, static_cast<std::int32_t>(c.channel0.size()));
        lines.SetAll(std::vector<std::uint16_t>(static_cast<std::size_t>(c.width), c.level));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        EXPECT_EQ(lines.Bytes(0), c.channel0);
    }
}

// Each channel line goes on from where the last one stored the words, and a
// new engine goes on from there too.
TEST_F(RandomThresholdTest, SequenceRunsOnAcrossChannelsAndEngines) {
    auto engine = Open(Args(8));
    Lines lines(2, 8, 1);
    lines.SetAll(std::vector<std::uint16_t>(8, 0x2000));
    ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
    EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>{0x43});
    EXPECT_EQ(lines.Bytes(1), std::vector<std::uint8_t>{0x05});
    engine.reset();

    auto second = Open(Args(8, 0, 1));
    Lines more(1, 8, 1);
    more.SetAll(std::vector<std::uint16_t>(8, 0x2000));
    ASSERT_EQ(YMHalftoneLine(second.get(), &more.In(), &more.Out(), 0, 0), 0);
    EXPECT_EQ(more.Bytes(0), std::vector<std::uint8_t>{0xFA});  // draws 17 to 24
}

TEST_F(RandomThresholdTest, NoInkNeverPrintsAndFullInkAlwaysDoes) {
    constexpr std::int32_t kWidth = 1000;
    auto engine = Open(Args(kWidth, 3, 3));
    Lines lines(3, kWidth, 250);
    lines.Set(0, std::vector<std::uint16_t>(kWidth, 0));
    lines.Set(1, std::vector<std::uint16_t>(kWidth, 0x4000));
    lines.Set(2, std::vector<std::uint16_t>(kWidth, 0xFF00));
    for (int line = 0; line < 4; ++line) {
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 2), 0);
        EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>(250, 0x00));
        EXPECT_EQ(lines.Bytes(1), std::vector<std::uint8_t>(250, 0xFF));
        EXPECT_EQ(lines.Bytes(2), std::vector<std::uint8_t>(250, 0xFF));
    }
}

// Four ranges of one engine on four threads draw exactly the numbers one
// thread would: no channel line loses another's update of the words.
TEST_F(RandomThresholdTest, ConcurrentRangesLoseNoDraw) {
    constexpr std::int32_t kWidth = 300;
    constexpr int kLines = 100;
    auto engine = Open(Args(kWidth, 0, 7));
    Lines lines(7, kWidth, (kWidth + 7) / 8);
    lines.SetAll(halftone_test::Ramp(kWidth));
    const std::pair<int, int> ranges[] = {{0, 1}, {2, 3}, {4, 5}, {6, 6}};
    std::vector<std::thread> threads;
    for (const auto& [first, last] : ranges) {
        threads.emplace_back([&, first = first, last = last] {
            // Each thread its own output record: the engine writes the flags.
            for (int i = 0; i < kLines; ++i) {
                LineRecord out = lines.Out();
                YMHalftoneLine(engine.get(), &lines.In(), &out, first, last);
            }
        });
    }
    for (std::thread& t : threads) t.join();

    XoshiroState expected = kXoshiroInitial;
    for (long n = 0; n < 7L * kLines * kWidth; ++n) XoshiroNext(expected);
    EXPECT_EQ(CurrentXoshiroState(), expected);
}

}  // namespace
}  // namespace rasterprep
