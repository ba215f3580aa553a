#include "converter/ink_limit.h"

#include <array>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "converter/converter_codes.h"

namespace rasterprep {
namespace {

using Planes = std::array<std::uint16_t, 5>;  // K, Y, C, M, then a white plane

Planes Limit(float curve, int percent, Planes in) {
    std::int32_t error = 1;
    const auto limit = MakeYMInkLimit(percent, curve, 4, &error);
    EXPECT_EQ(error, 0);
    if (!limit) return {};
    std::array<std::uint16_t*, 5> lines;
    for (std::size_t p = 0; p < 5; ++p) lines[p] = &in[p];
    EXPECT_EQ(YMApplyInkLimit(limit.get(), lines.data(), 1), 0);
    return in;
}

TEST(InkLimitTest, AcceptsPercent0To400AndCurve1To1000) {
    struct Case {
        std::int32_t percent;
        float curve;
        bool accepted;
    };
    const Case cases[] = {
        {400, 1.0f, true},     {0, 1000.0f, true},    {180, 2.5f, true},
        {401, 1.0f, false},    {-1, 1.0f, false},     {100, 0.999f, false},
        {100, 1000.5f, false}, {100, std::numeric_limits<float>::quiet_NaN(), false},
        {100, -std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases) {
        std::int32_t error = 1;
        const auto limit = MakeYMInkLimit(c.percent, c.curve, 4, &error);
        EXPECT_EQ(limit != nullptr, c.accepted) << c.percent << " " << c.curve;
        EXPECT_EQ(error, c.accepted ? 0 : kErrInkLimitRange) << c.percent << " " << c.curve;
    }
    std::int32_t error = 0;
    EXPECT_EQ(MakeYMInkLimit(50, 1.0f, 4, &error)->limit, 32640);
}

TEST(InkLimitTest, LimitsTheColourPlanesOnly) {
    struct Case {
        float curve;
        int percent;
        Planes in, out;
        const char* why;
    };
    const Case cases[] = {
        {1.0f, 100, {30000, 20000, 25000, 5000, 65280}, {30000, 20000, 25000, 5000, 65280},
         "colours sum to 50000: within the limit"},
        {1.0f, 100, {30000, 20000, 25000, 25000, 65280}, {30000, 10080, 12600, 12600, 65280},
         "colours scaled by 35280 / 70000, black kept"},
        {2.0f, 50, {30000, 4000, 3000, 3000, 65280}, {1980, 264, 198, 198, 65280},
         "every plane scaled by 2640 / 40000"},
        {2.0f, 50, {65000, 1000, 1000, 1000, 65280}, {32640, 0, 0, 0, 65280},
         "black far above the limit"},
        {2.0f, 50, {40000, 1000, 1000, 1000, 65280}, {32640, 0, 0, 0, 65280},
         "black above L but below e x L is held at L too"},
        {1.0f, 50, {40000, 1000, 1000, 1000, 65280}, {32640, 0, 0, 0, 65280},
         "black above the limit, curve 1.0"},
        {2.0f, 50, {32640, 100, 0, 0, 0}, {0, 0, 0, 0, 0}, "black at L leaves no room"},
    };
    for (const Case& c : cases) EXPECT_EQ(Limit(c.curve, c.percent, c.in), c.out) << c.why;
}

TEST(InkLimitTest, MissingRecordGives123) {
    std::uint16_t v = 0;
    std::uint16_t* lines[4] = {&v, &v, &v, &v};
    EXPECT_EQ(YMApplyInkLimit(nullptr, lines, 1), kErrInkLimitMissing);
}

}  // namespace
}  // namespace rasterprep
