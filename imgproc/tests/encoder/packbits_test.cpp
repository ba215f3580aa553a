#include "encoder/packbits.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "encoder/line_compressor.h"
#include "job_bytes.h"

namespace rasterprep {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Repeat(std::size_t n, std::uint8_t b) { return Bytes(n, b); }

// n bytes counting up from `first`: no two neighbours equal.
Bytes Ramp(std::size_t n, std::uint8_t first) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(first + i));
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::optional<Bytes> Pack(const Bytes& in) {
    Bytes out(PackBitsRoom(in.size()) + 8, 0xEE);  // guard bytes after the room
    const auto n = PackBits(in, out.data());
    for (std::size_t i = PackBitsRoom(in.size()); i < out.size(); ++i) {
        EXPECT_EQ(out[i], 0xEE) << "wrote past the room at " << i;
    }
    if (!n) return std::nullopt;
    out.resize(*n);
    return out;
}

struct PackCase {
    const char* name;
    Bytes in;
    Bytes packed;
};

void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class PackBitsCases : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackBitsCases, PacksAsTheJobFormatExpects) {
    const auto packed = Pack(GetParam().in);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(*packed, GetParam().packed);
}

constexpr std::uint8_t b = 0x5A;

INSTANTIATE_TEST_SUITE_P(
    Runs, PackBitsCases,
    ::testing::Values(
        PackCase{"Run130", Repeat(130, b), {0x82, b, 0xFE, b}},
        PackCase{"Run128RestOfOneIsALiteral", Repeat(128, b), {0x82, b, 0x00, b}},
        PackCase{"Run129", Repeat(129, b), {0x82, b, 0xFF, b}},
        PackCase{"Run3", Repeat(3, b), {0xFE, b}},
        PackCase{"LiteralThenRun", {1, 2, 3, 3, 3, 3}, {0x01, 1, 2, 0xFD, 3}},
        PackCase{"LiteralThenRunToEnd", {1, 2, 5, 5, 5}, {0x01, 1, 2, 0xFE, 5}},
        PackCase{"PairAtTheEndStaysLiteral", {1, 2, 3, 4, 4}, {0x04, 1, 2, 3, 4, 4}},
        // A literal run closes at 128 bytes while scanning.
        PackCase{"LiteralRunsCloseAt128", Cat({Ramp(130, 1), Repeat(200, 0xF0)}),
                 Cat({{0x7F}, Ramp(128, 1), {0x01, 129, 130, 0x82, 0xF0, 0xB8, 0xF0}})},
        // The two bytes the scan leaves join the open run up to 127 bytes...
        PackCase{"TailJoinsUpTo127", Cat({Repeat(5, 0xAA), Ramp(127, 1)}),
                 Cat({{0xFC, 0xAA, 0x7E}, Ramp(127, 1)})},
        // ...and start a run of their own beyond.
        PackCase{"TailBeyond127StartsARun", Cat({Repeat(5, 0xAA), Ramp(128, 1)}),
                 Cat({{0xFC, 0xAA, 0x7D}, Ramp(126, 1), {0x01, 127, 128}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackBits, GivesUpWhenTheOutputReachesTheInputLength) {
    EXPECT_FALSE(Pack(Ramp(200, 0)).has_value());
    EXPECT_FALSE(Pack(Ramp(129, 0)).has_value());
    // A short line may fill its room exactly.
    EXPECT_EQ(Pack({7, 8}), (Bytes{0x01, 7, 8}));
    EXPECT_EQ(Pack({}), Bytes{});
}

TEST(PackBits, RandomLinesDecodeBackByTheReadersRule) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t n = 1 + rng() % 300;
        // Few symbols and long stretches make runs of every length.
        const unsigned symbols = 1 + rng() % 4;
        Bytes line(n);
        std::uint8_t current = 0;
        for (std::uint8_t& v : line) {
            if (rng() % 8 == 0) current = static_cast<std::uint8_t>(rng() % (symbols == 4 ? 256 : symbols));
            v = (rng() % 16 == 0) ? static_cast<std::uint8_t>(rng()) : current;
        }
        const auto packed = Pack(line);
        if (!packed) continue;
        EXPECT_LE(packed->size(), n + 1);
        EXPECT_EQ(testing::UnpackBits(*packed), line) << "length " << n << ", round " << round;
    }
}

// Lines of 100 bytes at limit 99: a packed line is kept only when its
// length + 1 stays below 99.
TEST(LineCompressor, PackBitsLimitIsStrict) {
    LineCompressor compressor(1, 99, 100);
    const Bytes rejected = Cat({Repeat(5, 0x11), Ramp(95, 0x20)});  // packs to 98
    const Bytes accepted = Cat({Repeat(6, 0x11), Ramp(94, 0x20)});  // packs to 97
    ASSERT_EQ(Pack(rejected)->size(), 98u);
    ASSERT_EQ(Pack(accepted)->size(), 97u);
    EXPECT_FALSE(compressor.Compress(rejected).has_value());
    const auto packed = compressor.Compress(accepted);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(Bytes(packed->begin(), packed->end()), *Pack(accepted));
}

TEST(LineCompressor, RawModeNeverPacks) {
    LineCompressor compressor(0, 99, 300);
    EXPECT_FALSE(compressor.Compress(Repeat(300, 0)).has_value());
}

TEST(LineCompressor, DeflateIsKeptWheneverItFitsTheLine) {
    for (const std::int32_t mode : {2, 7}) {
        LineCompressor compressor(mode, 99, 4000);
        Bytes line = Cat({Repeat(1000, 0x33), Ramp(200, 0), Repeat(1000, 0xC0)});
        const auto packed = compressor.Compress(line);
        ASSERT_TRUE(packed.has_value());
        EXPECT_LT(packed->size(), line.size());
        EXPECT_EQ(testing::Inflate(*packed), line);

        std::mt19937 rng(9);
        Bytes noise(300);
        for (auto& v : noise) v = static_cast<std::uint8_t>(rng());
        EXPECT_FALSE(compressor.Compress(noise).has_value());
        // The state is fresh for every line.
        const auto again = compressor.Compress(line);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(testing::Inflate(*again), line);
    }
}

}  // namespace
}  // namespace rasterprep
