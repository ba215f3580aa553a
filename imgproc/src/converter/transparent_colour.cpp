/*
 * Builds the transparent-colour record and runs its two white passes over a separated line.
 * MakeYMTransparentColor unpacks the colour, squares the inner and outer radii and, when asked,
 * allocates one line copy per slice. SetTransparentSlot then registers each slice's RGB line.
 * YMTransparentWhite and later YMTransparentWhiteFalloff read their pixels from that slot, not
 * from the line record, so the slot must be set before either pass, and an empty slot makes both
 * passes do nothing.
 */
#include "converter/transparent_colour.h"

#include <cstring>
#include <limits>
#include <new>

#include "colourfiles/calibration.h"
#include "converter/fade_tables.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

constexpr std::uint16_t kFullWhite12 = 4080;

bool PureWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// r x r held at the int64 maximum: R can reach 3 x 2^31, whose square does
// not fit. Any radius above 2^16 already takes in every pixel with falloff
// index 0, so holding the square changes no result.
std::int64_t SquareHeld(std::int64_t r) {
    const std::int64_t magnitude = r < 0 ? -r : r;
    constexpr std::int64_t kRootOfMax = 3037000499;  // floor(sqrt(2^63 - 1))
    if (magnitude > kRootOfMax) return std::numeric_limits<std::int64_t>::max();
    return magnitude * magnitude;
}

// falloff[d^2 x 255 / radius^2] for a pixel within the radius (d^2 <
// radius^2, so the index stays within 0..254).
std::int32_t Falloff(std::int64_t distance2, std::int64_t radius2) {
    // Callers only come here with distance2 < radius2, and distance2 is never negative, so radius2
    // is above 0 and nothing divides by zero. Example: distance2 100, radius2 400 gives index 100
    // x 255 / 400 = 63.
    return kTransparentFalloff[static_cast<std::size_t>(distance2 * 255 / radius2)];
}

const std::uint8_t* SlotLine(const YMTransparentColor& colour, int slice) {
    // The slice must already have passed SliceValid; the index is not checked here.
    return colour.lines[static_cast<std::size_t>(slice)];
}

bool SliceValid(int slice) { return slice >= 0 && slice < kSeparationSlices; }

}  // namespace

std::unique_ptr<YMTransparentColor> MakeYMTransparentColor(const YMPrintParam& print, int n,
                                                           int width, bool ownCopies,
                                                           std::int32_t* error) {
    *error = 0;
    // The nothrow allocation lets failure come back as kErrTransparentMissing instead of an
    // exception.
    std::unique_ptr<YMTransparentColor> colour(new (std::nothrow) YMTransparentColor());
    if (!colour) {
        *error = kErrTransparentMissing;
        return nullptr;
    }
    colour->on = print.transparentColorOn != 0 ? 1 : 0;
    // The colour word holds red in the low byte: 0x00FF8040 gives red 0x40, green 0x80 and blue
    // 0xFF.
    colour->red = print.transparentColor & 0xFF;
    colour->green = (print.transparentColor >> 8) & 0xFF;
    colour->blue = (print.transparentColor >> 16) & 0xFF;
    const std::int64_t r = print.tolerance;
    colour->innerRadius2 = SquareHeld(r);
    // (float) r x 3.0 + 0.5 in double; |R| < 2^33, well within int64.
    const std::int64_t outer = static_cast<std::int64_t>(
        static_cast<double>(static_cast<float>(print.tolerance)) * 3.0 + 0.5);
    colour->outerRadius2 = SquareHeld(outer);
    colour->width = width;
    colour->inkSetCode = print.white.inkSetCode;
    // The white plane follows the n colour planes, so its index is n.
    colour->whitePlane = n;
    if (ownCopies) {
        if (width < 0) {
            *error = kErrTransparentMissing;
            return nullptr;
        }
        // This is 4 x 3 x width bytes, one block per slice, in slice order.
        const std::size_t bytes =
            static_cast<std::size_t>(kSeparationSlices) * 3 * static_cast<std::size_t>(width);
        // A zero width still allocates one byte, so the null check below reports only a real
        // allocation failure.
        colour->copies.reset(new (std::nothrow) std::uint8_t[bytes > 0 ? bytes : 1]);
        if (!colour->copies) {
            *error = kErrTransparentMissing;
            return nullptr;
        }
        colour->ownsCopies = 1;
    }
    return colour;
}

std::int32_t SetTransparentSlot(YMTransparentColor* colour, int slice, const std::uint8_t* rgb) {
    if (colour == nullptr || !SliceValid(slice)) return kErrTransparentMissing;
    const std::size_t s = static_cast<std::size_t>(slice);
    // A null line empties the slot even when the record owns copies. Without copies the caller's
    // buffer is kept as is and must outlive the passes that read it.
    if (rgb == nullptr || !colour->ownsCopies) {
        colour->lines[s] = rgb;
        return 0;
    }
    const std::size_t bytes = 3 * static_cast<std::size_t>(colour->width);
    std::uint8_t* copy = colour->copies.get() + s * bytes;
    // rgb must hold width x 3 bytes, the size of this slice's block.
    std::memcpy(copy, rgb, bytes);
    colour->lines[s] = copy;
    return 0;
}

std::int64_t TransparentDistance2(const YMTransparentColor& colour, const std::uint8_t* pixel) {
    // Each difference lies in -255..255, so the sum is at most 3 x 255^2 = 195075.
    const std::int64_t dr = pixel[0] - colour.red;
    const std::int64_t dg = pixel[1] - colour.green;
    const std::int64_t db = pixel[2] - colour.blue;
    return dr * dr + dg * dg + db * db;
}

void YMFadeColorInks(const YMTransparentColor& colour, std::int64_t distance2,
                     std::uint16_t* const lines[], int n, std::ptrdiff_t x) {
    // Pixels at or beyond the inner radius keep their ink. With a tolerance of 0 no pixel fades.
    if (distance2 >= colour.innerRadius2) return;
    const std::uint32_t f = static_cast<std::uint32_t>(Falloff(distance2, colour.innerRadius2));
    // Example: falloff 128 on ink 4080 gives 128 x 4080 / 255 = 2048.
    for (int c = 0; c < n; ++c) lines[c][x] = static_cast<std::uint16_t>(f * lines[c][x] / 255);
}

std::int32_t YMTransparentWhite(const YMTransparentColor* colour, int slice, LineRecord& line,
                                int count, int start) {
    if (colour == nullptr || !SliceValid(slice)) return kErrTransparentMissing;
    const std::uint8_t* rgb = SlotLine(*colour, slice);
    if (rgb == nullptr) return 0;
    const int n = colour->whitePlane;
    std::uint16_t* const* lines = line.lines16;
    std::uint16_t* white = lines[n];
    // Ink-set codes 1 and 2 keep the white already on the plane; any other code overwrites it with
    // full white.
    const bool keepsWhite = colour->inkSetCode == 1 || colour->inkSetCode == 2;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = rgb + 3 * static_cast<std::ptrdiff_t>(i);
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        // The colour planes are faded before the white of the same pixel is decided.
        if (colour->on != 0) {
            YMFadeColorInks(*colour, TransparentDistance2(*colour, p), lines, n, x);
        }
        if (PureWhite(p)) {
            white[x] = 0;
        } else if (!keepsWhite) {
            white[x] = kFullWhite12;
        } else if (colour->on != 0 && colour->whiteCurve != nullptr) {
            // Values past the curve's last entry are read as 4080, which keeps the index inside
            // the curve.
            const std::uint16_t v = white[x] < kCalibrationEntries ? white[x] : kFullWhite12;
            white[x] = colour->whiteCurve[v];
        }
    }
    return 0;
}

std::int32_t YMTransparentWhiteFalloff(const YMTransparentColor* colour, int slice,
                                       LineRecord& line, int count, int start) {
    if (colour == nullptr || !SliceValid(slice)) return kErrTransparentMissing;
    const std::uint8_t* rgb = SlotLine(*colour, slice);
    // With the switch off or the slot empty, the white plane is left unchanged.
    if (colour->on == 0 || rgb == nullptr) return 0;
    std::uint16_t* white = line.lines16[colour->whitePlane];
    for (int i = 0; i < count; ++i) {
        const std::int64_t d2 =
            TransparentDistance2(*colour, rgb + 3 * static_cast<std::ptrdiff_t>(i));
        // Pixels at or beyond the outer radius keep their white, so Falloff's index stays below
        // 255.
        if (d2 >= colour->outerRadius2) continue;
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        const std::uint32_t f = static_cast<std::uint32_t>(Falloff(d2, colour->outerRadius2));
        white[x] = static_cast<std::uint16_t>(f * white[x] / 255);
    }
    return 0;
}

}  // namespace rasterprep
