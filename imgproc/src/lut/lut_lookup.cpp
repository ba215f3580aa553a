// The three line lookups. Each keeps the previous pixel and its values on its
// own stack, so a run of equal pixels costs one interpolation and several
// threads may look up lines of one table at once.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "lut/lut_lookup.h"
#include "lut/tetrahedral.h"
#include "lut/tetrahedral_sse2.h"

namespace rasterprep {

namespace {

constexpr std::uint8_t kWhiteMarker = 254;
constexpr std::uint16_t kFullInk = 4080;
// The marker colour as three bytes in one word, red lowest.
constexpr std::uint32_t kWhiteMarkerRgb = kWhiteMarker * 0x010101u;

bool LinesUsable(const std::uint8_t* pixels, std::uint16_t* const lines[], int count, int start,
                 int channels) {
    if (start < 0) return false;
    if (count <= 0) return true;
    if (pixels == nullptr || lines == nullptr) return false;
    return std::all_of(lines, lines + channels, [](const std::uint16_t* l) { return l != nullptr; });
}

// Lane c of `values` to channel line c at x.
template <int kChannels, std::size_t... kChannel>
[[gnu::always_inline]] inline void StoreLanes(__m128i values, std::uint16_t* const* out,
                                              std::ptrdiff_t x, std::index_sequence<kChannel...>) {
    ((out[kChannel][x] = static_cast<std::uint16_t>(_mm_extract_epi16(values, kChannel))), ...);
}

// Four channel rows of eight pixels from the pairs q[j], which interleave
// four channels of pixels 2j and 2j + 1: interleaving 32 bits wide gives two
// channels of four pixels, 64 bits wide one channel of eight. Rows from
// kRows on are not formed.
template <int kRows>
[[gnu::always_inline]] inline void FourRows(const __m128i* q, __m128i* rows) {
    const __m128i lowPairs0 = _mm_unpacklo_epi32(q[0], q[1]);   // channels 0-1, pixels 0-3
    const __m128i highPairs0 = _mm_unpackhi_epi32(q[0], q[1]);  // channels 2-3, pixels 0-3
    const __m128i lowPairs1 = _mm_unpacklo_epi32(q[2], q[3]);   // channels 0-1, pixels 4-7
    const __m128i highPairs1 = _mm_unpackhi_epi32(q[2], q[3]);  // channels 2-3, pixels 4-7
    rows[0] = _mm_unpacklo_epi64(lowPairs0, lowPairs1);
    if constexpr (kRows > 1) rows[1] = _mm_unpackhi_epi64(lowPairs0, lowPairs1);
    if constexpr (kRows > 2) rows[2] = _mm_unpacklo_epi64(highPairs0, highPairs1);
    if constexpr (kRows > 3) rows[3] = _mm_unpackhi_epi64(highPairs0, highPairs1);
}

// Lanes 0..7 of eight pixels' values (one register a pixel) turned into one
// register a channel: rows[c] holds channel c of pixels 0..7.
template <int kChannels>
[[gnu::always_inline]] inline void Transpose8(const __m128i* px, __m128i* rows) {
    const __m128i low[4] = {_mm_unpacklo_epi16(px[0], px[1]), _mm_unpacklo_epi16(px[2], px[3]),
                            _mm_unpacklo_epi16(px[4], px[5]), _mm_unpacklo_epi16(px[6], px[7])};
    FourRows<(kChannels < 4 ? kChannels : 4)>(low, rows);
    if constexpr (kChannels > 4) {
        const __m128i high[4] = {
            _mm_unpackhi_epi16(px[0], px[1]), _mm_unpackhi_epi16(px[2], px[3]),
            _mm_unpackhi_epi16(px[4], px[5]), _mm_unpackhi_epi16(px[6], px[7])};
        FourRows<kChannels - 4>(high, rows + 4);
    }
}

// The last pixel interpolated and its values.
struct PixelRun {
    std::uint32_t rgb = 0;
    __m128i values = _mm_setzero_si128();
};

// Pixel i's values; a run of equal pixels is interpolated once.
template <bool kWhiteMarkerColour, int kChannels>
[[gnu::always_inline]] inline __m128i PixelValues(const std::uint8_t* pixels, int i,
                                                  const std::uint16_t* grid, __m128i marker,
                                                  PixelRun& run) {
    const std::uint8_t* p = pixels + 3 * static_cast<std::ptrdiff_t>(i);
    const std::uint32_t rgb = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    if (i == 0 || rgb != run.rgb) {
        if (kWhiteMarkerColour && rgb == kWhiteMarkerRgb) {
            run.values = marker;
        } else {
            run.values = lut::InterpolatePixelSse2<kChannels>(p[0], p[1], p[2], grid);
        }
        run.rgb = rgb;
    }
    return run.values;
}

template <bool kWhiteMarkerColour, int kChannels>
void LookupPixels(const std::uint16_t* grid, const std::uint8_t* pixels,
                  std::uint16_t* const lines[], int count, std::ptrdiff_t start) {
    if (count <= 0) return;  // the lines may then be missing
    // The lines in locals: the stores of the values may not alias them, but
    // the compiler then need not prove it.
    std::uint16_t* out[kChannels];
    for (int c = 0; c < kChannels; ++c) out[c] = lines[c] + start;
    // The white marker's values: 0 in every channel but the last.
    const __m128i marker = _mm_insert_epi16(_mm_setzero_si128(), kFullInk, kChannels - 1);
    PixelRun run;
    // Eight pixels a step, stored a channel at a time, 16 bytes a store.
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i px[8];
        for (int k = 0; k < 8; ++k) {
            px[k] = PixelValues<kWhiteMarkerColour, kChannels>(pixels, i + k, grid, marker, run);
        }
        __m128i rows[kChannels];
        Transpose8<kChannels>(px, rows);
        for (int c = 0; c < kChannels; ++c) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[c] + i), rows[c]);
        }
    }
    for (; i < count; ++i) {
        const __m128i values =
            PixelValues<kWhiteMarkerColour, kChannels>(pixels, i, grid, marker, run);
        StoreLanes<kChannels>(values, out, i, std::make_index_sequence<kChannels>{});
    }
}

template <bool kWhiteMarkerColour>
std::int32_t LookupLine(const YMColorLut* table, const std::uint8_t* pixels,
                        std::uint16_t* const lines[], int count, int start) {
    if (!IsUsableLut(table)) return kErrLutMissing;
    if (!LinesUsable(pixels, lines, count, start, table->channels)) return kErrLutMissing;
    const std::uint16_t* grid = table->grid.get();
    lut::WithChannelCount(table->channels, [&]<int kChannels>() {
        LookupPixels<kWhiteMarkerColour, kChannels>(grid, pixels, lines, count, start);
    });
    return 0;
}

// A byte through a tone curve: the low 8 bits of entry >> 2; 255 stays.
std::uint8_t ThroughCurve(const ToneCurve& curve, std::uint8_t v) {
    if (v == 255) return v;
    return static_cast<std::uint8_t>(curve[v] >> 2);
}

}  // namespace

std::int32_t YMLutLookupLine(const YMColorLut* table, const std::uint8_t* pixels,
                             std::uint16_t* const lines[], int count, int start) {
    return LookupLine<false>(table, pixels, lines, count, start);
}

std::int32_t YMLutLookupLineWhite(const YMColorLut* table, const std::uint8_t* pixels,
                                  std::uint16_t* const lines[], int count, int start) {
    return LookupLine<true>(table, pixels, lines, count, start);
}

std::int32_t YMLutLookupLineGrey(const YMColorLut* table, const std::uint8_t* pixels,
                                 std::uint16_t* const lines[], int count, int start) {
    if (!IsUsableLut(table)) return kErrLutMissing;
    const int written = std::min(table->channels, 4);
    if (!LinesUsable(pixels, lines, count, start, written)) return kErrLutMissing;
    const bool contrast = table->contrastCurve[255] != 0;
    const bool brightness = table->brightnessCurve[255] != 0;

    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = pixels + 3 * static_cast<std::ptrdiff_t>(i);
        std::uint8_t rgb[3] = {p[0], p[1], p[2]};  // the caller's pixels stay as they are
        for (std::uint8_t& v : rgb) {
            if (contrast) v = ThroughCurve(table->contrastCurve, v);
            if (brightness) v = ThroughCurve(table->brightnessCurve, v);
        }
        const int grey = (3 * rgb[0] + 6 * rgb[1] + rgb[2]) / 10;
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        lines[0][x] = static_cast<std::uint16_t>((255 - grey) * 16);
        for (int c = 1; c < written; ++c) lines[c][x] = 0;
    }
    return 0;
}

std::int32_t YMLutLookup(const YMColorLutHandle* handle, const std::uint8_t* pixels,
                         std::uint16_t* const lines[], int count, int start) {
    if (!IsUsableLutHandle(handle)) return kErrLutMissing;
    const YMColorLut* table = handle->table.get();
    if (handle->white != 0) return YMLutLookupLineWhite(table, pixels, lines, count, start);
    if (handle->blackOnly != 0) return YMLutLookupLineGrey(table, pixels, lines, count, start);
    return YMLutLookupLine(table, pixels, lines, count, start);
}

}  // namespace rasterprep
