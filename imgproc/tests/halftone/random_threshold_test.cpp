#include "halftone/random_threshold.h"

#include <bit>
#include <utility>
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
    static EngineArgs Args(std::int32_t width, std::int32_t xMode = 0, std::int32_t planes = 2) {
        EngineArgs a;
        a.type = RandomThreshold;
        a.width = width;
        a.xMode = xMode;
        a.planes = planes;
        return a;
    }
};

// The first channel line of a page draws from the library's initial words.
TEST_F(RandomThresholdTest, GeneratorGivesThePublishedSequence) {
    XoshiroState s = RandomThresholdGenerator(0, 0);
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
        auto engine = Open(Args(c.width, c.xMode, 1));
        ASSERT_TRUE(engine);
        Lines lines(1, c.width, static_cast<std::int32_t>(c.channel0.size()));
        lines.SetAll(std::vector<std::uint16_t>(static_cast<std::size_t>(c.width), c.level));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        EXPECT_EQ(lines.Bytes(0), c.channel0);
    }
}

// Every channel line draws from a generator of its own, seeded from its
// channel and its place on the page: a new engine (the next page) starts
// over, and a channel's line is the same whichever other channels are
// screened with it, and in whatever order.
TEST_F(RandomThresholdTest, EachChannelLineHasItsOwnGenerator) {
    constexpr std::int32_t kWidth = 40;
    constexpr int kLines = 6;
    const auto page = [&](const std::vector<std::pair<int, int>>& ranges) {
        auto engine = Open(Args(kWidth, 0, 4));
        std::vector<std::vector<std::uint8_t>> bytes;
        for (int line = 0; line < kLines; ++line) {
            Lines lines(4, kWidth, 5);
            lines.SetAll(halftone_test::Ramp(kWidth, line));
            for (const auto& [first, last] : ranges) {
                EXPECT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), first, last), 0);
            }
            for (int c = 0; c < 4; ++c) bytes.push_back(lines.Bytes(c));
        }
        return bytes;
    };
    const auto together = page({{0, 3}});
    EXPECT_EQ(page({{0, 3}}), together) << "a second page";
    EXPECT_EQ(page({{2, 3}, {0, 1}}), together) << "ranges in another order";
    EXPECT_EQ(page({{3, 3}, {1, 2}, {0, 0}}), together) << "other ranges";
}

// A blank line draws nothing but keeps its place: the lines after it are
// those that follow a line of ink, so blank bands never move the dots.
TEST_F(RandomThresholdTest, ABlankLineKeepsItsPlaceOnThePage) {
    constexpr std::int32_t kWidth = 64;
    std::vector<std::uint8_t> after[2];
    for (const bool blank : {false, true}) {
        auto engine = Open(Args(kWidth, 0, 2));
        Lines lines(2, kWidth, 8);
        lines.SetAll(halftone_test::Ramp(kWidth));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
        lines.In().blank = blank ? 1 : 0;
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
        lines.In().blank = 0;
        lines.SetAll(std::vector<std::uint16_t>(kWidth, 0x2000));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
        after[blank ? 1 : 0] = lines.Bytes(1);
    }
    EXPECT_EQ(after[1], after[0]);
    // Line 2 of channel 1, not the page's first line of that channel.
    Lines first(2, kWidth, 8);
    first.SetAll(std::vector<std::uint16_t>(kWidth, 0x2000));
    auto engine = Open(Args(kWidth, 0, 2));
    ASSERT_EQ(YMHalftoneLine(engine.get(), &first.In(), &first.Out(), 0, 1), 0);
    EXPECT_NE(first.Bytes(1), after[0]);
}

// A reset engine screens the page again from its first line, blank lines
// before the reset included.
TEST_F(RandomThresholdTest, ResetStartsThePageAgain) {
    constexpr std::int32_t kWidth = 32;
    auto engine = Open(Args(kWidth, 0, 1));
    Lines lines(1, kWidth, 4);
    lines.SetAll(std::vector<std::uint16_t>(kWidth, 0x2000));
    ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
    const std::vector<std::uint8_t> firstLine = lines.Bytes(0);
    for (const bool blankOnly : {false, true}) {
        SCOPED_TRACE(blankOnly ? "blank lines only" : "a line of ink");
        lines.In().blank = 1;
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        lines.In().blank = 0;
        if (!blankOnly) {
            ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        }
        ASSERT_EQ(ResetYMHalftone(engine.get()), 0);
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        EXPECT_EQ(lines.Bytes(0), firstLine);
        ASSERT_EQ(ResetYMHalftone(engine.get()), 0);
    }
}

// The dots of a flat half tone: about half of them print on every line and
// channel, and neighbouring lines and channels agree on about half of them,
// as independent draws do (a generator repeated from line to line or from
// channel to channel would agree on all).
TEST_F(RandomThresholdTest, LinesAndChannelsDrawIndependently) {
    constexpr std::int32_t kWidth = 4096;
    constexpr int kLines = 64;
    constexpr int kPlanes = 7;
    auto engine = Open(Args(kWidth, 0, kPlanes));
    Lines lines(kPlanes, kWidth, kWidth / 8);
    lines.SetAll(std::vector<std::uint16_t>(kWidth, 0x2000));
    std::vector<std::vector<std::uint8_t>> previous(kPlanes);
    const auto ones = [](const std::vector<std::uint8_t>& bytes) {
        long n = 0;
        for (const std::uint8_t b : bytes) n += std::popcount(b);
        return n;
    };
    const auto agreeing = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        long n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += 8 - std::popcount(static_cast<unsigned>(a[i] ^ b[i]));
        return n;
    };
    // Within 6 standard deviations of kWidth / 2 (sd = 32).
    const auto half = [](long n) { return n > kWidth / 2 - 192 && n < kWidth / 2 + 192; };
    for (int line = 0; line < kLines; ++line) {
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, kPlanes - 1), 0);
        for (int c = 0; c < kPlanes; ++c) {
            const std::vector<std::uint8_t> bytes = lines.Bytes(c);
            EXPECT_TRUE(half(ones(bytes))) << "line " << line << " channel " << c << ": " << ones(bytes);
            if (line > 0) {
                EXPECT_TRUE(half(agreeing(bytes, previous[static_cast<std::size_t>(c)])))
                    << "line " << line << " channel " << c;
            }
            if (c > 0) {
                EXPECT_TRUE(half(agreeing(bytes, lines.Bytes(c - 1)))) << "line " << line << " channel " << c;
            }
            previous[static_cast<std::size_t>(c)] = bytes;
        }
    }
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

}  // namespace
}  // namespace rasterprep
