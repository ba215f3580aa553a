#include "encoder/dot_count.h"

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <limits>

namespace rasterprep {

namespace {

// Per byte value: its set bits.
constexpr std::array<std::uint8_t, 256> kSetBits = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned n = 0;
        for (unsigned v = b; v != 0; v >>= 1) n += v & 1;
        t[b] = static_cast<std::uint8_t>(n);
    }
    return t;
}();

// Per byte value: how many of its four 2-bit fields are 3, 2 and 1, packed
// into one word as large | medium << 16 | small << 32. Adding packed words
// adds the three counts at once; a lane gains at most 4 per byte, and the
// table sums at most 15 bytes.
constexpr std::uint64_t kLane = 16;
constexpr std::uint64_t kLaneMask = 0xFFFF;

constexpr std::array<std::uint64_t, 256> kFieldCounts = [] {
    std::array<std::uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint64_t count[4] = {0, 0, 0, 0};
        for (unsigned shift = 0; shift < 8; shift += 2) ++count[(b >> shift) & 3];
        t[b] = count[3] | count[2] << kLane | count[1] << (2 * kLane);
    }
    return t;
}();

// Sums table[b] over bytes p[0..n-1].
template <typename T, typename Table>
T SumTable(const std::uint8_t* p, std::size_t n, const Table& table) {
    T sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += table[p[i]];
    return sum;
}

// Each byte of v holds four 2-bit counts (0 to 2 each); their sum in each
// byte: pairs of fields, then nibbles, added in place. The 16-bit shifts
// move bits across byte boundaries only into positions the masks clear.
__m128i FieldSums(__m128i v) {
    const __m128i pairs = _mm_set1_epi8(0x33);
    v = _mm_add_epi8(_mm_and_si128(v, pairs), _mm_and_si128(_mm_srli_epi16(v, 2), pairs));
    return _mm_and_si128(_mm_add_epi8(v, _mm_srli_epi16(v, 4)), _mm_set1_epi8(0x0F));
}

// The byte counts of v summed into the two 64-bit lanes of `sum`.
void AddByteCounts(__m128i& sum, __m128i counts) {
    sum = _mm_add_epi64(sum, _mm_sad_epu8(counts, _mm_setzero_si128()));
}

std::uint64_t LaneTotal(__m128i sum) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
}

constexpr std::size_t kStep = 16;

std::int32_t SaturatingAdd(std::int32_t counter, std::uint64_t add) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const std::uint64_t base = counter < 0 ? 0 : static_cast<std::uint64_t>(counter);
    const std::uint64_t sum = base + (add > kMax ? kMax : add);
    return static_cast<std::int32_t>(sum > kMax ? kMax : sum);
}

}  // namespace

// Sixteen bytes a step with SSE2; the byte sums go into 64-bit lanes, which
// no line can fill. For 2-bit fields, with hi the high bit of each field
// moved onto its low bit and lo the low bits (both masked to 0x55): a field
// is 3 where hi and lo, 2 where hi alone, 1 where lo alone.
DotSizes CountTwoBitDots(std::span<const std::uint8_t> line) {
    const std::uint8_t* p = line.data();
    const std::size_t n = line.size();
    const __m128i even = _mm_set1_epi8(0x55);
    __m128i large = _mm_setzero_si128();
    __m128i medium = _mm_setzero_si128();
    __m128i small = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + kStep <= n; i += kStep) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 1), even);
        const __m128i lo = _mm_and_si128(v, even);
        AddByteCounts(large, FieldSums(_mm_and_si128(hi, lo)));
        AddByteCounts(medium, FieldSums(_mm_andnot_si128(lo, hi)));
        AddByteCounts(small, FieldSums(_mm_andnot_si128(hi, lo)));
    }
    DotSizes dots;
    // The rest: at most 15 bytes, so the 16-bit lanes of the table cannot fill.
    const std::uint64_t packed = SumTable<std::uint64_t>(p + i, n - i, kFieldCounts);
    dots.large = LaneTotal(large) + (packed & kLaneMask);
    dots.medium = LaneTotal(medium) + ((packed >> kLane) & kLaneMask);
    dots.small = LaneTotal(small) + ((packed >> (2 * kLane)) & kLaneMask);
    return dots;
}

DotSizes CountOneBitDots(std::span<const std::uint8_t> line) {
    const std::uint8_t* p = line.data();
    const std::size_t n = line.size();
    const __m128i even = _mm_set1_epi8(0x55);
    __m128i bits = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + kStep <= n; i += kStep) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Each 2-bit field's own count of set bits, 0 to 2.
        const __m128i fields = _mm_add_epi8(_mm_and_si128(v, even),
                                            _mm_and_si128(_mm_srli_epi16(v, 1), even));
        AddByteCounts(bits, FieldSums(fields));
    }
    DotSizes dots;
    dots.large = LaneTotal(bits) + SumTable<std::uint64_t>(p + i, n - i, kSetBits);
    return dots;
}

void AddDots(DotCounters& counts, std::int32_t group, const DotSizes& dots) {
    const auto k = static_cast<std::size_t>(group) * 3;
    counts[k] = SaturatingAdd(counts[k], dots.large);
    counts[k + 1] = SaturatingAdd(counts[k + 1], dots.medium);
    counts[k + 2] = SaturatingAdd(counts[k + 2], dots.small);
}

}  // namespace rasterprep
