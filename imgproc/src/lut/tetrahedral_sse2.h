// The interpolation kernel of the line lookups with SSE2 (part of every
// x86-64, so no dispatch): all channels of one pixel at once, the channel
// values of a grid point side by side in the eight 16-bit lanes of one
// register. It gives exactly what InterpolatePixel gives (tetrahedral.h):
// the same four corners and weights, the same 32-bit sums, the same exact
// division.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "lut/tetrahedral.h"

namespace rasterprep::lut {

// The kChannels values of one grid point in lanes 0..kChannels-1, the other
// lanes 0. Reads exactly kChannels values: the last point of a grid has
// nothing after it.
template <int kChannels>
[[gnu::always_inline]] inline __m128i LoadPoint(const std::uint16_t* p) {
    static_assert(kChannels >= 1 && kChannels <= 7);
    __m128i v;
    if constexpr (kChannels >= 4) {
        v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    } else {
        v = _mm_cvtsi32_si128(p[0]);
        if constexpr (kChannels >= 2) v = _mm_insert_epi16(v, p[1], 1);
        if constexpr (kChannels >= 3) v = _mm_insert_epi16(v, p[2], 2);
    }
    if constexpr (kChannels >= 5) v = _mm_insert_epi16(v, p[4], 4);
    if constexpr (kChannels >= 6) v = _mm_insert_epi16(v, p[5], 5);
    if constexpr (kChannels >= 7) v = _mm_insert_epi16(v, p[6], 6);
    return v;
}

// floor(n / d) in each 32-bit lane as (n m) >> 47 with m = ceil(2^47 / d)
// (the proof is at Tetrahedron): the unsigned 32 x 32 -> 64-bit multiply
// takes lanes 0 and 2, so lanes 1 and 3 are moved down for a second one and
// their quotients (below 2^16) moved back up.
[[gnu::always_inline]] inline __m128i DivideLanes(__m128i n, __m128i m) {
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(n, m), kReciprocalShift);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), m), kReciprocalShift);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// Channels 0..kChannels-1 of (r, g, b) in lanes 0..kChannels-1.
//
// Each corner's values times its weight (both 16-bit, unsigned) are formed
// whole in 32 bits from the low and high halves of the 16 x 16 products and
// summed per channel in 32-bit lanes; a sum is at most 43690 x 65535, below
// 2^32. The quotients (at most 65535) go back to 16 bits through the signed
// saturating pack, moved down by 0x8000 before it and up again after, so
// that no value saturates.
template <int kChannels>
[[gnu::always_inline]] inline __m128i InterpolatePixelSse2(std::uint8_t r, std::uint8_t g,
                                                          std::uint8_t b,
                                                          const std::uint16_t* grid) {
    const AxisPosition pr = PositionOf(r);
    const AxisPosition pg = PositionOf(g);
    const AxisPosition pb = PositionOf(b);
    const Tetrahedron& t = kTetrahedra.entries[static_cast<std::size_t>(
        WeightIndex(pr.fraction, pg.fraction, pb.fraction))];
    const int basePoint = (pr.cell * kFractionSteps + pg.cell) * kFractionSteps + pb.cell;
    const std::uint16_t* base = grid + static_cast<std::ptrdiff_t>(basePoint) * kChannels;

    // Weight k in every 16-bit lane.
    const __m128i weights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t.weight));
    const __m128i w01 = _mm_unpacklo_epi16(weights, weights);  // w0 w0 w1 w1 w2 w2 w3 w3
    const __m128i w[4] = {_mm_shuffle_epi32(w01, 0x00), _mm_shuffle_epi32(w01, 0x55),
                          _mm_shuffle_epi32(w01, 0xAA), _mm_shuffle_epi32(w01, 0xFF)};

    __m128i low = _mm_setzero_si128();   // channels 0-3
    __m128i high = _mm_setzero_si128();  // channels 4-7
    for (int k = 0; k < 4; ++k) {
        const __m128i v = LoadPoint<kChannels>(base + t.offset[k] * kChannels);
        const __m128i productLow = _mm_mullo_epi16(v, w[k]);
        const __m128i productHigh = _mm_mulhi_epu16(v, w[k]);
        low = _mm_add_epi32(low, _mm_unpacklo_epi16(productLow, productHigh));
        if constexpr (kChannels > 4) {
            high = _mm_add_epi32(high, _mm_unpackhi_epi16(productLow, productHigh));
        }
    }
    const __m128i m = _mm_set1_epi32(static_cast<int>(t.reciprocal));
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i qLow = _mm_sub_epi32(DivideLanes(low, m), bias);
    const __m128i qHigh =
        kChannels > 4 ? _mm_sub_epi32(DivideLanes(high, m), bias) : _mm_sub_epi32(high, bias);
    return _mm_xor_si128(_mm_packs_epi32(qLow, qHigh), _mm_set1_epi16(static_cast<short>(0x8000)));
}

}  // namespace rasterprep::lut
