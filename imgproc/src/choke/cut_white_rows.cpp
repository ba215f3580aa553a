#include "choke/cut_white_rows.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace rasterprep {

CutWhiteRows::CutWhiteRows(std::int32_t width, std::int32_t maxRx, std::int32_t maxRy) {
    const std::int64_t rx = std::max(maxRx, 0);
    const std::int64_t ry = std::max(maxRy, 0);
    const std::int64_t w = std::max(width, 0);
    const std::int64_t left = std::max<std::int64_t>(rx, 1);
    const std::int64_t size = 2 * ry + 1;
    // Pixel 0 at `left`, the last pixel followed by rx margin bytes.
    const std::int64_t stride = (left + w + rx + 3) / 4 * 4;
    if (size > INT32_MAX || stride >= INT32_MAX || size * (stride + 1) > (std::int64_t{1} << 31)) {
        throw std::bad_alloc();
    }
    size_ = static_cast<std::int32_t>(size);
    stride_ = static_cast<std::int32_t>(stride);
    left_ = static_cast<std::int32_t>(left);

    const auto rows = static_cast<std::size_t>(size_);
    codes_.assign(rows * static_cast<std::size_t>(stride_), cut_code::kNoWhite);
    ring_.resize(rows);
    for (std::int32_t i = 0; i < size_; ++i) ring_[static_cast<std::size_t>(i)] = i;
    noWhite_.resize(rows * (static_cast<std::size_t>(stride_) + 1));
    colour_.assign(noWhite_.size(), 0);
    // Rows of zeros: every byte is a code 0.
    for (std::int32_t r = 0; r < size_; ++r) {
        std::int32_t* counts = noWhite_.data() + CountOffset(r);
        for (std::int32_t i = 0; i <= stride_; ++i) counts[i] = i;
    }
}

std::uint8_t* CutWhiteRows::Turn() {
    for (std::int32_t& row : ring_) row = row + 1 == size_ ? 0 : row + 1;
    std::uint8_t* codes = Codes(ring_.back());
    std::memset(codes, cut_code::kNoWhite, static_cast<std::size_t>(stride_));
    return codes;
}

namespace {

// Running sums of the 0/1 bytes of `flags` (16 of them) from `base` on, as
// 32-bit counts at out[1] .. out[16]; returns the sum after the 16th. The
// bytes are summed in place (each byte then holds the sum up to itself, at
// most 16), widened and moved up by the base.
std::int32_t StoreRunningSums(__m128i flags, std::int32_t base, std::int32_t* out) {
    flags = _mm_add_epi8(flags, _mm_slli_si128(flags, 1));
    flags = _mm_add_epi8(flags, _mm_slli_si128(flags, 2));
    flags = _mm_add_epi8(flags, _mm_slli_si128(flags, 4));
    flags = _mm_add_epi8(flags, _mm_slli_si128(flags, 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(flags, zero);
    const __m128i high = _mm_unpackhi_epi8(flags, zero);
    const __m128i b = _mm_set1_epi32(base);
    const auto store = [out, b](int k, __m128i sums) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + 4 * k), _mm_add_epi32(sums, b));
    };
    store(0, _mm_unpacklo_epi16(low, zero));
    store(1, _mm_unpackhi_epi16(low, zero));
    store(2, _mm_unpacklo_epi16(high, zero));
    store(3, _mm_unpackhi_epi16(high, zero));
    return base + (_mm_extract_epi16(flags, 7) >> 8);
}

}  // namespace

// Sixteen codes a step with SSE2, then one at a time.
void CutWhiteRows::CountNewest() {
    const std::int32_t row = ring_.back();
    const std::uint8_t* codes = Codes(row);
    std::int32_t* noWhite = noWhite_.data() + CountOffset(row);
    std::int32_t* colour = colour_.data() + CountOffset(row);
    std::int32_t zeros = 0;
    std::int32_t coloured = 0;
    noWhite[0] = 0;
    colour[0] = 0;
    const __m128i one = _mm_set1_epi8(1);
    const __m128i colourBit = _mm_set1_epi8(static_cast<char>(cut_code::kColourBit));
    std::int32_t i = 0;
    for (; i + 16 <= stride_; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
        const __m128i isZero = _mm_and_si128(_mm_cmpeq_epi8(c, _mm_setzero_si128()), one);
        const __m128i hasColour =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(c, colourBit), colourBit), one);
        zeros = StoreRunningSums(isZero, zeros, noWhite + i);
        coloured = StoreRunningSums(hasColour, coloured, colour + i);
    }
    for (; i < stride_; ++i) {
        zeros += codes[i] == cut_code::kNoWhite ? 1 : 0;
        coloured += (codes[i] & cut_code::kColourBit) != 0 ? 1 : 0;
        noWhite[i + 1] = zeros;
        colour[i + 1] = coloured;
    }
}

}  // namespace rasterprep
