#include "encoder/packbits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

// The encoder's rules one byte at a time, as the reference of the encoder,
// which scans sixteen bytes at once for where repeats start.
std::optional<Bytes> PlainPackBits(const Bytes& in) {
    const std::size_t n = in.size();
    Bytes out;
    Bytes literal;
    const auto closeLiteral = [&] {
        out.push_back(static_cast<std::uint8_t>(literal.size() - 1));
        out.insert(out.end(), literal.begin(), literal.end());
        literal.clear();
    };
    // The output as the encoder counts it: a header is reserved for the
    // record being built.
    const auto written = [&] { return out.size() + 1 + literal.size(); };
    std::size_t i = 0;
    while (i + 2 < n && written() < n) {
        if (in[i] == in[i + 1] && in[i] == in[i + 2]) {
            if (!literal.empty()) closeLiteral();
            std::size_t end = i + 3;
            while (end < n && in[end] == in[i]) ++end;
            for (std::size_t rest = end - i; rest > 0;) {
                const std::size_t record = std::min<std::size_t>(rest, 127);
                out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(record)));
                out.push_back(in[i]);
                rest -= record;
            }
            i = end;
        } else {
            if (literal.size() == 128) closeLiteral();
            literal.push_back(in[i++]);
        }
    }
    if (i < n) {
        if (written() >= n) return std::nullopt;
        if (!literal.empty() && literal.size() + (n - i) > 127) closeLiteral();
        literal.insert(literal.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.end());
        if (out.size() + 1 + literal.size() > n + 1) return std::nullopt;
    }
    if (!literal.empty()) closeLiteral();
    return out;
}

// Lines of every length up to 700 bytes, made of literal stretches, repeats
// of 2 to 300 bytes and near-repeats (two equal bytes), so that repeats start
// at every place of a sixteen-byte step, literal runs reach 128 and lines end
// just below, at and above their give-up length.
TEST(PackBits, EqualsTheByteByByteRules) {
    std::mt19937 rng(4242);
    int packedLines = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::size_t n = rng() % 700;
        const bool mostlyLiteral = round % 2 == 0;
        Bytes line;
        while (line.size() < n) {
            const unsigned kind = mostlyLiteral && rng() % 8 != 0 ? 1 : rng() % 4;
            const std::size_t length =
                kind == 0 ? 2 + rng() % 300 : 1 + rng() % (kind == 1 ? 200 : 20);
            const auto value = static_cast<std::uint8_t>(rng() % 4);
            for (std::size_t k = 0; k < length && line.size() < n; ++k) {
                line.push_back(kind == 0 || kind == 3 ? value : static_cast<std::uint8_t>(rng()));
            }
        }
        const auto expected = PlainPackBits(line);
        ASSERT_EQ(Pack(line), expected) << "length " << n << ", round " << round;
        packedLines += expected.has_value() ? 1 : 0;
    }
    EXPECT_GT(packedLines, 1000);  // both outcomes are well represented
    EXPECT_LT(packedLines, 3500);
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
