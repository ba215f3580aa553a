// The transparent colour: pixels near one chosen colour lose their ink, so
// the garment shows through. Colour inks return within the inner radius r
// (the tolerance), white within the outer radius R, about 3 r; a pixel of
// exactly the colour gets no ink at all.
//
// Each of the four separation slices registers the RGB line it separates in
// its own slot; the passes read the pixels from there. For white-only jobs
// the separated line is turned grey, so the converter then keeps its own
// copies of the lines, taken before the greying.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "imgproc/rasterprep.h"
#include "lines/line_set.h"

namespace rasterprep {

inline constexpr int kSeparationSlices = 4;

struct YMTransparentColor {
    std::int32_t on = 0;  // the transparent-colour switch
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    // Squares of the radii, in 64 bits so no tolerance overflows them.
    std::int64_t innerRadius2 = 0;  // r x r, r the tolerance
    std::int64_t outerRadius2 = 0;  // R x R, R = truncate(r x 3.0 + 0.5)
    std::array<const std::uint8_t*, kSeparationSlices> lines{};  // null: slot empty
    std::int32_t start = 0;
    std::int32_t width = 0;       // pixels of a line
    std::int32_t ownsCopies = 0;  // slots point into `copies`
    std::int32_t inkSetCode = 0;
    std::int32_t whitePlane = 0;                // n
    const std::uint16_t* whiteCurve = nullptr;  // calibration slot 6 (4081 entries), switch on
    std::unique_ptr<std::uint8_t[]> copies;     // kSeparationSlices x width x 3 bytes
};

// The record for `print` (switch, colour, tolerance) with `n` colour planes
// and lines of `width` pixels; with `ownCopies` it holds a line copy for each
// slice. Null with *error kErrTransparentMissing when it cannot be made.
std::unique_ptr<YMTransparentColor> MakeYMTransparentColor(const YMPrintParam& print, int n,
                                                           int width, bool ownCopies,
                                                           std::int32_t* error);

// Registers `rgb` (width x 3 bytes, or null to empty the slot) for `slice`:
// copied when the record owns copies, else referred to. 0, or
// kErrTransparentMissing for a missing record or a slice outside 0-3.
std::int32_t SetTransparentSlot(YMTransparentColor* colour, int slice, const std::uint8_t* rgb);

// Squared distance of a pixel (3 bytes, red first) to the transparent colour.
std::int64_t TransparentDistance2(const YMTransparentColor& colour, const std::uint8_t* pixel);

// Fades the colour planes 0 to n-1 of sample x by falloff[d^2 x 255 / r^2]
// / 255 when the pixel lies within the inner radius.
void YMFadeColorInks(const YMTransparentColor& colour, std::int64_t distance2,
                     std::uint16_t* const lines[], int n, std::ptrdiff_t x);

// First pass over `count` pixels of the slice's line, from `start` in the
// line record: pure white (255, 255, 255) gets no white. Switch off: codes 1
// and 2 keep the white of the others, other codes give them 4080. Switch on:
// the colour planes are faded first, and the white of a non-white pixel goes
// through the white curve (codes 1 and 2) or becomes 4080. An empty slot
// changes nothing. 0, or kErrTransparentMissing.
std::int32_t YMTransparentWhite(const YMTransparentColor* colour, int slice, LineRecord& line,
                                int count, int start);

// Second pass: with the switch on and the slot set, the white plane n of
// every pixel within the outer radius is scaled by
// falloff[d^2 x 255 / R^2] / 255. 0, or kErrTransparentMissing.
std::int32_t YMTransparentWhiteFalloff(const YMTransparentColor* colour, int slice,
                                       LineRecord& line, int count, int start);

}  // namespace rasterprep
