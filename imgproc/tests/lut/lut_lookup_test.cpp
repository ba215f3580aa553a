/*
 * Checks the colour lookup kernel and the line lookups built on it against expectations computed
 * independently. YMLutInterpolate maps one RGB byte triple through a 17 × 17 × 17 grid of n
 * channel values stored point by point, so grid point (r, g, b) starts at ((r × 17 + g) × 17 + b)
 * × n. That kernel is the reference for YMLutLookupLine, YMLutLookupLineWhite, YMLutLookupLineGrey
 * and the handle-based YMLutLookup. Tables come from MakeTable over generated grids. Results land
 * in Lines, whose samples start at a sentinel, so a write outside the requested range shows up.
 * Later tests cover failure codes, the flags that choose the lookup, and threads sharing one
 * table.
 */
#include "lut/lut_lookup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "lut/lut_weights.h"

namespace rasterprep {
namespace {

// Grid points per table: 17 per axis, so 17 × 17 × 17 = 4913, and each point holds n channel
// values.
constexpr int kPoints = 4913;

// The table owns a copy of grid, which must hold n × kPoints values because the lookups index it
// with that layout.
YMColorLut MakeTable(int n, const std::vector<std::uint16_t>& grid) {
    YMColorLut table;
    table.channels = n;
    table.grid = std::make_unique<std::uint16_t[]>(grid.size());
    std::copy(grid.begin(), grid.end(), table.grid.get());
    return table;
}

// Grid values in 0..4080 that differ from point to point and channel to channel.
std::vector<std::uint16_t> ScrambledGrid(int n, std::uint32_t seed = 7) {
    // The fixed seed gives the same grid on every run, so a failing point can be reproduced.
    std::mt19937 random(seed);
    std::vector<std::uint16_t> grid(static_cast<std::size_t>(n) * kPoints);
    for (auto& v : grid) v = static_cast<std::uint16_t>(random() % 4081);
    return grid;
}

// Byte value of grid point 0..16 on one axis, in steps of 16. Point 16 would be byte 256, which
// does not fit, so byte 255 stands for it: point 3 gives 48 and point 16 gives 255.
constexpr int Coordinate(int point) { return point < 16 ? 16 * point : 255; }

// Channel lines of one width, with pointers for the lookups.
struct Lines {
    // Each channel gets its own line of width samples preset to fill, and ptrs holds the line
    // starts in channel order, which is the output array the lookups take. 0xABCD marks samples
    // never written.
    Lines(int channels, int width, std::uint16_t fill = 0xABCD)
        : data(channels, std::vector<std::uint16_t>(width, fill)) {
        for (auto& line : data) ptrs.push_back(line.data());
    }
    std::vector<std::vector<std::uint16_t>> data;
    std::vector<std::uint16_t*> ptrs;
};

// Three bytes per pixel from a seeded generator, so pixel i is bytes 3i..3i+2 and copied pixels
// repeat exactly.
std::vector<std::uint8_t> RandomPixels(int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(3 * static_cast<std::size_t>(count));
    for (auto& b : pixels) b = static_cast<std::uint8_t>(random());
    return pixels;
}

TEST(LutInterpolate, GridPointsComeOutExactly) {
    // 1 and 7 are the smallest and largest counts that out[7] can hold, and 4 lies between them.
    for (int n : {1, 4, 7}) {
        SCOPED_TRACE(n);
        const std::vector<std::uint16_t> grid = ScrambledGrid(n);
        // At a grid point every fraction is zero, so the kernel must return that point's stored
        // values with no rounding at all.
        for (int r = 0; r < 17; ++r) {
            for (int g = 0; g < 17; ++g) {
                for (int b = 0; b < 17; ++b) {
                    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(Coordinate(r)),
                                                 static_cast<std::uint8_t>(Coordinate(g)),
                                                 static_cast<std::uint8_t>(Coordinate(b))};
                    std::uint16_t out[7] = {};
                    YMLutInterpolate(rgb, out, grid.data(), n);
                    const int point = (r * 17 + g) * 17 + b;
                    for (int c = 0; c < n; ++c) {
                        ASSERT_EQ(out[c], grid[static_cast<std::size_t>(point) * n + c])
                            << r << "," << g << "," << b << " channel " << c;
                    }
                }
            }
        }
    }
}

// The affine grid (240 k per axis, 80 (kR + kG + kB)) interpolates to
// 15 v per axis and 5 (R + G + B), with 255 counting as 256, or one less.
TEST(LutInterpolate, AffineGridGivesTheAffineFunction) {
    const int n = 4;
    const std::vector<std::uint16_t> grid = fixtures::GridAffineLut(n);
    std::vector<int> values;
    // Every third byte samples each cell at several fractions, and 254 and 255 add the top edge,
    // where 255 counts as 256.
    for (int v = 0; v < 256; v += 3) values.push_back(v);
    values.push_back(254);
    values.push_back(255);
    for (int r : values) {
        for (int g : values) {
            for (int b : values) {
                const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                             static_cast<std::uint8_t>(b)};
                std::uint16_t out[4] = {};
                YMLutInterpolate(rgb, out, grid.data(), n);
                for (int c = 0; c < n; ++c) {
                    const std::uint32_t expected = fixtures::GridAffineExpected(c, r, g, b);
                    // The weights and the final division both round down, so the result may fall
                    // one short of the exact affine value, and the check allows that.
                    ASSERT_TRUE(out[c] == expected || out[c] + 1u == expected)
                        << r << "," << g << "," << b << " channel " << c << ": " << out[c]
                        << " for " << expected;
                }
            }
        }
    }
}

// The kernel takes four corners a pixel and a multiplication in place of
// the division: it must give exactly the weighted mean of the corners the
// weight table names, divided down, for every fraction and over the whole
// 16-bit range (a grid at 65535 everywhere makes the largest sums).
TEST(LutInterpolate, EqualsTheWeightedMeanOfTheTableCorners) {
    constexpr int n = 5;
    // Offsets of the eight cell corners from the cell's first point: 1 per blue step, 17 per green
    // step, 289 per red step. They follow the weight table's corner order 000, 010, 001, 011, 100,
    // 110, 101, 111.
    constexpr int kOffsets[8] = {0, 17, 1, 18, 289, 306, 290, 307};
    std::mt19937 random(11);
    std::vector<std::vector<std::uint16_t>> grids(3, std::vector<std::uint16_t>(n * kPoints));
    for (auto& v : grids[0]) v = static_cast<std::uint16_t>(random());
    for (auto& v : grids[1]) v = 65535;
    // Every third grid point is 65535 and the others are 1, so neighbouring corners differ by
    // nearly the full range and any wrong weight changes the result.
    for (std::size_t i = 0; i < grids[2].size(); ++i) grids[2][i] = (i / n) % 3 == 0 ? 65535 : 1;
    std::vector<int> blues;
    // Red and green take all 256 bytes. Blue takes every 13th byte plus the bytes on either side
    // of the first and last cell edges.
    for (int v = 0; v < 256; v += 13) blues.push_back(v);
    for (int v : {15, 16, 239, 240, 254, 255}) blues.push_back(v);
    for (std::size_t gi = 0; gi < grids.size(); ++gi) {
        SCOPED_TRACE(gi);
        const std::vector<std::uint16_t>& grid = grids[gi];
        for (int r = 0; r < 256; ++r) {
            for (int g = 0; g < 256; ++g) {
                for (int b : blues) {
                    const auto position = [](int v) {
                        // Cell and fraction in sixteenths for one byte. 200 gives cell 12,
                        // fraction 8. 255 gives cell 15, fraction 16, so its weight falls on the
                        // far corner, which is grid point 16.
                        return v == 255 ? std::array<int, 2>{15, 16} : std::array<int, 2>{v >> 4, v & 15};
                    };
                    const auto pr = position(r), pg = position(g), pb = position(b);
                    // The weight entry is chosen by the three fractions alone; the cells only set
                    // which grid points the weights apply to.
                    const lut::WeightEntry& e = lut::kWeights.entries[static_cast<std::size_t>(
                        lut::WeightIndex(pr[1], pg[1], pb[1]))];
                    // Point index of the cell's 000 corner; kOffsets reaches the other seven
                    // corners from it.
                    const int base = (pr[0] * 17 + pg[0]) * 17 + pb[0];
                    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                 static_cast<std::uint8_t>(b)};
                    std::uint16_t out[n] = {};
                    YMLutInterpolate(rgb, out, grid.data(), n);
                    for (int c = 0; c < n; ++c) {
                        // The weighted sum over all eight corners, with zero weights included. The
                        // entry's divisor equals the weight total, so dividing gives the mean.
                        std::uint64_t sum = 0;
                        for (int k = 0; k < 8; ++k) {
                            sum += std::uint64_t{e.weight[k]} *
                                   grid[static_cast<std::size_t>(base + kOffsets[k]) * n + c];
                        }
                        // Integer division truncates, so the kernel must match the mean rounded
                        // down, with no other rounding, even when every corner is 65535.
                        ASSERT_EQ(out[c], sum / e.divisor) << r << "," << g << "," << b << " channel " << c;
                    }
                }
            }
        }
    }
}

// The other tests use counts 1 to 7. Counts 8 and 0 lie outside that range, and neither call may
// write anything to out.
TEST(LutInterpolate, WritesNothingForAChannelCountOutOfRange) {
    const std::vector<std::uint16_t> grid = ScrambledGrid(8);
    const std::uint8_t rgb[3] = {1, 2, 3};
    std::uint16_t out[9] = {};
    YMLutInterpolate(rgb, out, grid.data(), 8);
    YMLutInterpolate(rgb, out, grid.data(), 0);
    for (std::uint16_t v : out) EXPECT_EQ(v, 0);
}

// The line lookups must give what the pixels give one by one, however the
// pixels repeat.
TEST(LutLookupLine, EqualsPixelByPixelResults) {
    const int n = 5;
    const YMColorLut table = MakeTable(n, ScrambledGrid(n));
    std::vector<std::vector<std::uint8_t>> lines;
    // The four lines repeat pixels in different patterns: none, all the same, alternating, and in
    // pairs. Whatever the line lookups do with repeats must not change a value.
    lines.push_back(RandomPixels(300, 1));                 // all distinct
    lines.push_back(std::vector<std::uint8_t>(3 * 300, 77));  // one colour
    std::vector<std::uint8_t> alternating;
    for (int i = 0; i < 300; ++i) {
        const std::uint8_t p[2][3] = {{10, 200, 30}, {250, 5, 128}};
        alternating.insert(alternating.end(), p[i % 2], p[i % 2] + 3);
    }
    lines.push_back(alternating);
    std::vector<std::uint8_t> runs = RandomPixels(300, 2);
    // Each odd pixel copies the even one before it, giving runs of two.
    for (int i = 1; i < 300; i += 2) std::copy_n(&runs[3 * (i - 1)], 3, &runs[3 * i]);
    lines.push_back(runs);

    for (const auto& pixels : lines) {
        const int count = static_cast<int>(pixels.size() / 3);
        // Four leading samples plus count. The lookup starts at sample 4, so pixel i lands in
        // out.data[c][4 + i] and samples 0 to 3 must keep the fill.
        Lines out(n, count + 4);
        // 0 is the success code that every lookup returns here.
        ASSERT_EQ(YMLutLookupLine(&table, pixels.data(), out.ptrs.data(), count, 4), 0);
        for (int i = 0; i < count; ++i) {
            std::uint16_t expected[7];
            YMLutInterpolate(&pixels[3 * i], expected, table.grid.get(), n);
            for (int c = 0; c < n; ++c) {
                ASSERT_EQ(out.data[c][4 + i], expected[c]) << "pixel " << i << " channel " << c;
            }
        }
        for (int c = 0; c < n; ++c) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(out.data[c][i], 0xABCD);  // before start
        }
    }
}

// The line lookups take all channels of a pixel at once; against the pixel
// kernel for every channel count, on grids over the whole 16-bit range
// (random, and 65535 everywhere for the largest sums), over pixels made of
// the bytes at every cell edge (the last cell's far corner included, which
// reads the grid's last point) and random ones, with the white lookup too.
TEST(LutLookupLine, EqualsThePixelKernelForEveryChannelCount) {
    // Bytes on both sides of each cell edge (multiples of 16), the middle and the top, giving 13 ×
    // 13 × 13 = 2197 pixels before the random ones.
    const std::uint8_t edges[] = {0, 1, 15, 16, 17, 127, 128, 239, 240, 241, 253, 254, 255};
    std::vector<std::uint8_t> pixels;
    for (std::uint8_t r : edges) {
        for (std::uint8_t g : edges) {
            for (std::uint8_t b : edges) pixels.insert(pixels.end(), {r, g, b});
        }
    }
    const std::vector<std::uint8_t> random = RandomPixels(2000, 3);
    pixels.insert(pixels.end(), random.begin(), random.end());
    const int count = static_cast<int>(pixels.size() / 3);
    for (int n = 1; n <= 7; ++n) {
        std::mt19937 values(static_cast<std::uint32_t>(n));
        // grids[0] is random over the full 16-bit range and grids[1] is 65535 everywhere; each is
        // tried with every channel count.
        std::vector<std::uint16_t> grids[2] = {std::vector<std::uint16_t>(n * kPoints),
                                               std::vector<std::uint16_t>(n * kPoints, 65535)};
        for (auto& v : grids[0]) v = static_cast<std::uint16_t>(values());
        for (const auto& grid : grids) {
            SCOPED_TRACE(::testing::Message() << "n " << n << ", grid at " << grid[0]);
            const YMColorLut table = MakeTable(n, grid);
            Lines plain(n, count), white(n, count);
            ASSERT_EQ(YMLutLookupLine(&table, pixels.data(), plain.ptrs.data(), count, 0), 0);
            ASSERT_EQ(YMLutLookupLineWhite(&table, pixels.data(), white.ptrs.data(), count, 0), 0);
            for (int i = 0; i < count; ++i) {
                const std::uint8_t* p = &pixels[3 * static_cast<std::size_t>(i)];
                std::uint16_t expected[7] = {};
                YMLutInterpolate(p, expected, table.grid.get(), n);
                // The white lookup sends 254,254,254 to 0 in every channel except the last, which
                // gets 4080. Every other pixel must match the plain lookup exactly.
                const bool marker = p[0] == 254 && p[1] == 254 && p[2] == 254;
                for (int c = 0; c < n; ++c) {
                    ASSERT_EQ(plain.data[c][i], expected[c]) << "pixel " << i << " channel " << c;
                    const std::uint16_t markerValue = c == n - 1 ? 4080 : 0;
                    ASSERT_EQ(white.data[c][i], marker ? markerValue : expected[c])
                        << "white lookup, pixel " << i << " channel " << c;
                }
            }
        }
    }
}

// The lookups store eight pixels a step and the rest one at a time: every
// width from 0 to 25 at an odd start, runs and the marker colour among the
// pixels, for every channel count; the values are the pixel kernel's, and
// no sample before the start or after the last pixel is written.
TEST(LutLookupLine, EveryWidthWritesItsPixelsAndNothingElse) {
    // An odd start and trailing samples after the line, so that writes past either end show up as
    // changed fill.
    constexpr int kStart = 3;
    constexpr int kAfter = 9;
    std::vector<std::uint8_t> pixels = RandomPixels(25, 11);
    // Pixels 4 and 5 copy 3 and 4, giving a run of three, and pixel 12 repeats pixel 11.
    for (const int i : {4, 5, 12}) std::copy_n(&pixels[3 * (i - 1)], 3, &pixels[3 * i]);  // runs
    // The marker colour lies at 7 and 8 side by side, and again at 16, so some steps of eight
    // include it.
    for (const int i : {7, 8, 16}) std::fill_n(&pixels[3 * i], 3, std::uint8_t{254});   // marker
    for (int n = 1; n <= 7; ++n) {
        const YMColorLut table = MakeTable(n, ScrambledGrid(n, 100 + n));
        // Widths 0 to 25 give every remainder 0 to 7 after whole steps of eight, up to 25 = 3 × 8
        // + 1.
        for (int count = 0; count <= 25; ++count) {
            for (const bool whiteLookup : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "n " << n << ", width " << count << ", white " << whiteLookup);
                Lines out(n, kStart + count + kAfter);
                // Both lookups have the same signature, so one pointer can hold either.
                const auto lookup = whiteLookup ? YMLutLookupLineWhite : YMLutLookupLine;
                ASSERT_EQ(lookup(&table, pixels.data(), out.ptrs.data(), count, kStart), 0);
                for (int c = 0; c < n; ++c) {
                    for (int x = 0; x < kStart + count + kAfter; ++x) {
                        const int i = x - kStart;
                        // Samples outside kStart to kStart + count − 1 must keep the fill.
                        std::uint16_t expected = 0xABCD;
                        if (i >= 0 && i < count) {
                            const std::uint8_t* p = &pixels[3 * static_cast<std::size_t>(i)];
                            std::uint16_t values[7] = {};
                            YMLutInterpolate(p, values, table.grid.get(), n);
                            const bool marker = whiteLookup && p[0] == 254 && p[1] == 254 &&
                                                p[2] == 254;
                            expected = marker ? (c == n - 1 ? 4080 : 0) : values[c];
                        }
                        ASSERT_EQ(out.data[c][x], expected) << "channel " << c << " sample " << x;
                    }
                }
            }
        }
    }
}

TEST(LutLookupLine, WhiteMarkerColourGivesFullWhiteAndNoColour) {
    const int n = 5;
    const YMColorLut table = MakeTable(n, ScrambledGrid(n));
    // The pixels are the marker, a near miss 254,254,253, the marker twice, then black.
    const std::uint8_t pixels[] = {254, 254, 254, 254, 254, 253, 254, 254, 254, 254, 254, 254,
                                   0,   0,   0};
    Lines white(n, 5), plain(n, 5);
    ASSERT_EQ(YMLutLookupLineWhite(&table, pixels, white.ptrs.data(), 5, 0), 0);
    ASSERT_EQ(YMLutLookupLine(&table, pixels, plain.ptrs.data(), 5, 0), 0);
    for (int i : {0, 2, 3}) {
        for (int c = 0; c < n - 1; ++c) EXPECT_EQ(white.data[c][i], 0) << i;
        EXPECT_EQ(white.data[n - 1][i], 4080) << i;
    }
    // Non-marker pixels, including the near miss, get exactly the plain lookup's values.
    for (int i : {1, 4}) {
        for (int c = 0; c < n; ++c) EXPECT_EQ(white.data[c][i], plain.data[c][i]) << i;
    }
    EXPECT_NE(plain.data[n - 1][0], 4080);  // the plain lookup interpolates the marker
}

TEST(LutLookupLine, GreyLookupUsesLuminanceOnly) {
    YMColorLut table = MakeTable(5, ScrambledGrid(5));
    const std::vector<std::uint8_t> pixels = {0, 0, 0, 255, 255, 255, 255, 0, 0, 200, 200, 200};
    Lines out(5, 4);
    ASSERT_EQ(YMLutLookupLineGrey(&table, pixels.data(), out.ptrs.data(), 4, 0), 0);
    // Channel 0 is 16 × (255 − grey level). Black gives 4080, white gives 0, and grey 200 gives 55
    // × 16 = 880. Red gives 179 × 16 = 2864, which is a level of 76. Channels 1 to 3 are zero.
    EXPECT_EQ(out.data[0], (std::vector<std::uint16_t>{4080, 0, 2864, 880}));
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(out.data[c], std::vector<std::uint16_t>(4, 0));
    // The grey lookup writes four lines, so the fifth keeps its fill.
    EXPECT_EQ(out.data[4], std::vector<std::uint16_t>(4, 0xABCD));

    // Contrast curve 2 i: bytes other than 255 become i / 2.
    for (int i = 0; i < 256; ++i) table.contrastCurve[i] = static_cast<std::uint16_t>(2 * i);
    const std::vector<std::uint8_t> before = pixels;
    ASSERT_EQ(YMLutLookupLineGrey(&table, pixels.data(), out.ptrs.data(), 4, 0), 0);
    // Grey 200 becomes 100 through the curve, and (255 − 100) × 16 = 2480.
    EXPECT_EQ(out.data[0][3], 2480);
    EXPECT_EQ(out.data[0][1], 0);  // 255 stays
    // The lookup reads the pixels but never changes them.
    EXPECT_EQ(pixels, before);

    // Then the brightness curve (here 4 i + 40: ten steps up).
    for (int i = 0; i < 256; ++i) table.brightnessCurve[i] = static_cast<std::uint16_t>(4 * i + 40);
    ASSERT_EQ(YMLutLookupLineGrey(&table, pixels.data(), out.ptrs.data(), 4, 0), 0);
    // The brightness curve acts on the contrast result: 200 becomes 100, then 110, giving 145 × 16
    // = 2320.
    EXPECT_EQ(out.data[0][3], (255 - 110) * 16);
}

TEST(LutLookupLine, LookupsWithoutATableFail) {
    const std::uint8_t pixels[3] = {1, 2, 3};
    Lines out(4, 1);
    // An all-ones address must be rejected like null, with kErrLutMissing, so the lookups must
    // recognise it before reading through it.
    auto* invalid = reinterpret_cast<const YMColorLut*>(~std::uintptr_t{0});
    for (auto lookup : {&YMLutLookupLine, &YMLutLookupLineWhite, &YMLutLookupLineGrey}) {
        EXPECT_EQ(lookup(nullptr, pixels, out.ptrs.data(), 1, 0), kErrLutMissing);
        EXPECT_EQ(lookup(invalid, pixels, out.ptrs.data(), 1, 0), kErrLutMissing);
        YMColorLut empty;  // no grid
        empty.channels = 4;
        EXPECT_EQ(lookup(&empty, pixels, out.ptrs.data(), 1, 0), kErrLutMissing);
    }
    EXPECT_EQ(YMLutLookup(nullptr, pixels, out.ptrs.data(), 1, 0), kErrLutMissing);
    EXPECT_EQ(YMLutLookup(InvalidLutHandle(), pixels, out.ptrs.data(), 1, 0), kErrLutMissing);
    // No failing call writes to the output lines.
    EXPECT_EQ(out.data[0][0], 0xABCD);
}

TEST(LutLookupLine, HandlePicksTheLookup) {
    const int n = 5;
    // The flags choose the lookup. White picks the white lookup whatever blackOnly is, blackOnly
    // alone picks the grey lookup, and neither flag picks the plain one.
    YMColorLutHandle handle;
    handle.table = std::make_unique<YMColorLut>(MakeTable(n, ScrambledGrid(n)));
    const std::uint8_t marker[3] = {254, 254, 254};
    struct Case {
        int white, blackOnly;
        std::uint16_t first, last;  // channels 0 and n - 1
    };
    std::uint16_t plain[7];
    // The marker's plain values are the expected result for the case with neither flag set.
    YMLutInterpolate(marker, plain, handle.table->grid.get(), n);
    const Case cases[] = {
        {1, 0, 0, 4080},
        {1, 1, 0, 4080},                     // white wins over black only
        {0, 1, (255 - 254) * 16, 0xABCD},    // grey: lines beyond 3 untouched
        {0, 0, plain[0], plain[n - 1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.white << c.blackOnly);
        handle.white = c.white;
        handle.blackOnly = c.blackOnly;
        Lines out(n, 1);
        ASSERT_EQ(YMLutLookup(&handle, marker, out.ptrs.data(), 1, 0), 0);
        EXPECT_EQ(out.data[0][0], c.first);
        EXPECT_EQ(out.data[n - 1][0], c.last);
    }
}

// Several slices look up lines of one table at once.
TEST(LutLookupLine, ThreadsSharingATableGetTheSameResults) {
    const int n = 7;
    const YMColorLut table = MakeTable(n, ScrambledGrid(n));
    const int width = 2000;
    const std::vector<std::uint8_t> pixels = RandomPixels(width, 3);
    Lines single(n, width);
    // A single-threaded run gives the reference every thread must reproduce.
    ASSERT_EQ(YMLutLookupLineWhite(&table, pixels.data(), single.ptrs.data(), width, 0), 0);

    std::vector<Lines> outs;
    for (int t = 0; t < 4; ++t) outs.emplace_back(n, width);
    std::vector<int> results(4, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread writes only its own output lines and its own results slot; the table and
        // pixels are only read.
        threads.emplace_back([&, t] {
            // Twenty rounds rewrite the same lines, and the loop stops at the first failure so
            // results keeps that code.
            for (int round = 0; round < 20; ++round) {
                results[t] = YMLutLookupLineWhite(&table, pixels.data(), outs[t].ptrs.data(), width, 0);
                if (results[t] != 0) break;
            }
        });
    }
    // Every thread is joined before results and outputs are read.
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(results[t], 0);
        EXPECT_EQ(outs[t].data, single.data) << "thread " << t;
    }
}

}  // namespace
}  // namespace rasterprep
