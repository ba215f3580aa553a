#include "lut/chroma_adjust.h"

#include <algorithm>
#include <cmath>

#include "lut/colour_space.h"

namespace rasterprep {

namespace {

// One 60-degree sector of hues d (45 < d <= 405 after the shift). Across it
// one channel is high, one low and the middle one follows the ramp h'.
struct HueSector {
    double upper;        // last hue of the sector
    double rampBase;     // h' = rampSign x (d - rampBase) x 255 / 60
    double rampSign;
    double rampWeight;   // l = (Y6 x 255 - (h' - 255) x rampWeight + offset) / 100 + 0.5
    double offset;
    int high, low, middle;  // channel indexes 0 R, 1 G, 2 B
};

// The high value l is the level at which the colour with that channel
// pattern reaches the lightness share Y6 (weights 60, 30, 10 per cent).
constexpr HueSector kSectors[] = {
    {105.0, 45.0, 1.0, 30.0, 2550.0, 0, 2, 1},
    {165.0, 165.0, -1.0, 60.0, 2550.0, 1, 2, 0},
    {225.0, 165.0, 1.0, 10.0, 15300.0, 1, 0, 2},
    {285.0, 285.0, -1.0, 30.0, 15300.0, 2, 0, 1},
    {345.0, 285.0, 1.0, 60.0, 7650.0, 2, 1, 0},
    {405.0, 405.0, -1.0, 10.0, 7650.0, 0, 1, 2},
};

const HueSector& SectorOf(double d) {
    for (const HueSector& s : kSectors) {
        if (d <= s.upper) return s;
    }
    return kSectors[5];
}

// The most saturated colour of hue d (45..405) whose lightness share is y6,
// truncated to bytes.
void ReferenceColour(double y6, double d, int rgb[3]) {
    const HueSector& s = SectorOf(d);
    const double ramp = s.rampSign * (d - s.rampBase) * 255.0 / 60.0;
    const double l = (y6 * 255.0 - (ramp - 255.0) * s.rampWeight + s.offset) / 100.0 + 0.5;
    const double m = (l - 255.0) + 0.5;
    rgb[s.high] = static_cast<int>(std::min(l, 255.0));
    rgb[s.low] = static_cast<int>(std::max(m, 0.0));
    rgb[s.middle] = static_cast<int>(std::clamp(m + ramp + 0.5, 0.0, 255.0));
}

}  // namespace

void YMAdjustChroma(int R, int G, int B, const ToneCurve& curve, int* R4, int* G4, int* B4) {
    R &= 0xFF;
    G &= 0xFF;
    B &= 0xFF;
    *R4 = 4 * R;
    *G4 = 4 * G;
    *B4 = 4 * B;
    if (R == G && G == B) return;

    const YMLch lch = YMRgbToLch(R, G, B);
    const YMHueLuma hueLuma = YMRgbHueLuma(R, G, B);
    const double d = hueLuma.hue < 45.0 ? hueLuma.hue + 360.0 : hueLuma.hue;
    int reference[3];
    ReferenceColour(hueLuma.y6, d, reference);
    const YMLch full = YMRgbToLch(reference[0], reference[1], reference[2]);

    // Relative chroma index; the reference of a non-grey colour always has
    // chroma, and an index of 255 or more (judged in double, before any
    // conversion) keeps the colour.
    const double index = lch.C / full.C * 255.0 + 0.5;
    if (!(index < 255.0)) return;
    const int k = static_cast<int>(index);
    // The curve gives the new relative chroma; move C that share of the way
    // toward the reference chroma that is left above index k.
    const double cn = lch.C + (curve[static_cast<std::size_t>(k)] * 0.25 - k) * (full.C - lch.C) / (255 - k);
    YMLchToRgb(lch.L, cn, lch.h, R4, G4, B4);
}

}  // namespace rasterprep
