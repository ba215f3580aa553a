/*
 * Tests the ink limit. It checks which percent and curve pairs MakeYMInkLimit accepts, how
 * YMApplyInkLimit scales the colour planes against black, and the code for a missing record. It
 * also checks that the eight-pixel path matches ApplyInkLimitPixelByPixel byte for byte on random
 * and edge-case lines. The Limit helper builds a four-channel record and runs it over a single
 * pixel of five planes.
 */
#include "converter/ink_limit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "imgproc/rasterprep_codes.h"

namespace rasterprep {
namespace {

using Planes = std::array<std::uint16_t, 5>;  // K, Y, C, M, then a white plane

// Returns all-zero planes if the record cannot be made; the error check above has already failed
// in that case.
Planes Limit(float curve, int percent, Planes in) {
    std::int32_t error = 1;
    const auto limit = MakeYMInkLimit(percent, curve, 4, &error);
    EXPECT_EQ(error, 0);
    if (!limit) return {};
    std::array<std::uint16_t*, 5> lines;
    // Each pointer aims at one element of the copy `in`, so the call rewrites that copy in place
    // and it is returned.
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
    // At 50 %, the limit is half the full ink level: 65280 / 2 = 32640.
    EXPECT_EQ(MakeYMInkLimit(50, 1.0f, 4, &error)->limit, 32640);
}

TEST(InkLimitTest, LimitsTheColourPlanesOnly) {
    struct Case {
        float curve;
        int percent;
        Planes in, out;
        const char* why;
    };
    // At 100 % the limit is 65280. A black of 30000 leaves 35280 for colours that sum to 70000, so
    // each colour is scaled by 35280 / 70000; for example, 20000 becomes 10080.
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

// Lines of every kind through the eight-pixel form and the pixel-by-pixel
// reference: each byte alike, for every plane count, both curves, limits
// from 0 % to 400 %, widths around the step of eight.
TEST(InkLimitTest, EightPixelsAStepMatchThePixelRule) {
    // With at most six channels limited, plane 6 is never limited. Both paths must still leave it
    // alike.
    constexpr int kPlanes = 7;  // six limited at most, and one that never is
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run draws the same lines. It
    // returns the top 24 bits of the state.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Values of sample x on plane c of line kind `kind`, for limit L.
    const auto value = [&](int kind, int c, int x, std::int32_t L) -> std::uint16_t {
        switch (kind) {
            case 0: return static_cast<std::uint16_t>(next() & 0xFFFF);  // noise
            // A modulus of 0xFF01 gives values from 0 to 65280, the full ink range.
            case 1: return static_cast<std::uint16_t>(next() % 0xFF01);  // noise on the ink scale
            case 2: return static_cast<std::uint16_t>(c * 9000 + 1000);  // flat
            case 3: return static_cast<std::uint16_t>((x * 997 + c * 4001) % 65536);  // ramps
            default: {
                // About the limit: a black at L - 1, L or L + 1, colours that
                // sum to just under, at or just over it.
                const std::int32_t share = L / 3 + static_cast<std::int32_t>(next() % 3) - 1;
                const std::int32_t v = c == 0 ? L + static_cast<std::int32_t>(next() % 3) - 1
                                              : share;
                // The clamp keeps the sample within 16 bits whatever L is.
                return static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
            }
        }
    };
    int checked = 0;
    for (int channels = 1; channels <= 6; ++channels) {
        for (const float curve : {1.0f, 2.5f}) {
            for (const int percent : {0, 1, 100, 180, 250, 400}) {
                std::int32_t error = 1;
                const auto limit = MakeYMInkLimit(percent, curve, channels, &error);
                ASSERT_NE(limit, nullptr);
                for (int kind = 0; kind < 5; ++kind) {
                    // Widths 1, 7, 8 and 9 sit around one step of eight. Widths 31, 64 and 203
                    // cover several steps, with and without a remainder.
                    for (const int width : {1, 7, 8, 9, 31, 64, 203}) {
                        std::array<std::vector<std::uint16_t>, kPlanes> fast, plain;
                        std::array<std::uint16_t*, kPlanes> fastLines{}, plainLines{};
                        for (int c = 0; c < kPlanes; ++c) {
                            for (int x = 0; x < width; ++x) {
                                fast[c].push_back(value(kind, c, x, limit->limit));
                            }
                            // The plain copy is taken before either call runs, so both paths see
                            // the same input.
                            plain[c] = fast[c];
                            fastLines[c] = fast[c].data();
                            plainLines[c] = plain[c].data();
                        }
                        ASSERT_EQ(YMApplyInkLimit(limit.get(), fastLines.data(), width), 0);
                        ASSERT_EQ(ApplyInkLimitPixelByPixel(*limit, plainLines.data(), width), 0);
                        ASSERT_EQ(fast, plain) << channels << " planes, curve " << curve << ", "
                                               << percent << " %, kind " << kind << ", width "
                                               << width;
                        ++checked;
                    }
                }
            }
        }
    }
    // 6 channel counts × 2 curves × 6 percents × 5 kinds × 7 widths = 2520 lines.
    EXPECT_EQ(checked, 6 * 2 * 6 * 5 * 7);
}

TEST(InkLimitTest, MissingRecordGives123) {
    std::uint16_t v = 0;
    std::uint16_t* lines[4] = {&v, &v, &v, &v};
    // A null record is refused with kErrInkLimitMissing.
    EXPECT_EQ(YMApplyInkLimit(nullptr, lines, 1), kErrInkLimitMissing);
}

}  // namespace
}  // namespace rasterprep
