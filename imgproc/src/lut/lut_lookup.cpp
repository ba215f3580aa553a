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
    __m128i values = _mm_setzero_si128();
    std::uint32_t previous = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = pixels + 3 * static_cast<std::ptrdiff_t>(i);
        const std::uint32_t rgb = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
        if (i == 0 || rgb != previous) {
            if (kWhiteMarkerColour && rgb == kWhiteMarkerRgb) {
                values = marker;
            } else {
                values = lut::InterpolatePixelSse2<kChannels>(p[0], p[1], p[2], grid);
            }
            previous = rgb;
        }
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
