#include "preview_convert.h"

#include <algorithm>
#include <array>

namespace ympreader {
namespace {

// Channels of a COLORREF and of a pixel, in the order red, green, blue.
using Rgb = std::array<int, 3>;

Rgb Channels(std::uint32_t colour) {
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

// Output pixels are blue, green, red.
void Put(std::uint8_t* px, const Rgb& v) {
    px[0] = static_cast<std::uint8_t>(v[2]);
    px[1] = static_cast<std::uint8_t>(v[1]);
    px[2] = static_cast<std::uint8_t>(v[0]);
}

Rgb LutColour(const PreviewTables& t, int c, int m, int y) {
    const std::uint8_t* e = t.LutEntry(std::clamp(c, 0, 32), std::clamp(m, 0, 32), std::clamp(y, 0, 32));
    return {e[0], e[1], e[2]};
}

// White levels beyond full coverage count as full coverage.
int WhiteLevel(const std::uint8_t* white, std::size_t i) { return std::min<int>(white[i], kCurveTop); }

// The black index g: a quarter of the black curve, 64 beyond the table.
int BlackIndex(const Curve& curve, int k) { return k <= kCurveTop ? curve[static_cast<std::size_t>(k)] / 4 : 64; }

// A curve entry, or `beyond` for an index past the table.
int CurveOr(const Curve& curve, int i, int beyond) {
    return i <= kCurveTop ? curve[static_cast<std::size_t>(i)] : beyond;
}

int Remap(const PreviewTables& t, int v) { return t.levelRemap[static_cast<std::size_t>(std::clamp(v, 0, 255))]; }

// The colour values C', M', Y' of the overlay and under converters; `top`
// marks a value that is 255 because its index passed the table.
struct ColourValues {
    std::array<int, 3> v{};
    std::array<bool, 3> top{};
    bool None() const { return v[0] == 0 && v[1] == 0 && v[2] == 0; }
};

template <PreviewClass Cls>
ColourValues ColourValuesOf(const PreviewTables& t, const InkLevels& ink) {
    const int g = BlackIndex(Cls == PreviewClass::kZero ? t.kStep : t.kCurveHi, ink.k);
    const std::array<int, 3> index = {ink.c + g, ink.m + g, ink.y + g};
    ColourValues r;
    for (std::size_t i = 0; i < 3; ++i) {
        const int x = index[i];
        if (x > kCurveTop) {
            r.v[i] = 255;
            r.top[i] = true;
            continue;
        }
        const auto at = static_cast<std::size_t>(x);
        int v = 0;
        if constexpr (Cls == PreviewClass::kZero) {
            v = (i == 2 ? t.yCurve : t.cmCurve)[at];
        } else if (i == 2) {
            v = Remap(t, (t.mixA[at] + t.mixB[at]) / 2);
        } else {
            v = Remap(t, (2 * t.mixA[at] + t.mixC[at]) / 3);
        }
        r.v[i] = std::min(v, 255);
    }
    return r;
}

// A colour value 0..255 to its colour-table index, rounded.
int LutIndex(int v) { return static_cast<int>(v * 0.125 + 0.5); }

// The white lightness of a pixel through the cube-root index.
int CubeRootLightness(const PreviewTables& t, int w) {
    return t.whiteCurve[static_cast<std::size_t>(t.cubeRootIndex[static_cast<std::size_t>(w)])];
}

void FillLightened(const Rgb& bg, int lightness, std::uint8_t* px) {
    Put(px, {Lighten(bg[0], lightness), Lighten(bg[1], lightness), Lighten(bg[2], lightness)});
}

template <PreviewClass Cls>
void NoWhite(const PreviewTables& t, const PreviewArgs& a) {
    const Rgb bg = Channels(a.background);
    if (a.whiteOnly != 0) {
        for (std::size_t i = 0; i < a.n; ++i) Put(a.out + 3 * i, bg);
        return;
    }
    constexpr bool kZero = Cls == PreviewClass::kZero;
    const Curve& kc = kZero ? t.kStep : t.kNoWhiteHi;
    const Curve& cc = kZero ? t.noWhiteC : t.noWhiteCMHi;
    const Curve& mc = kZero ? t.noWhiteM : t.noWhiteCMHi;
    const Curve& yc = t.noWhiteY;
    const auto channels = static_cast<std::size_t>(a.channels);
    for (std::size_t i = 0; i < a.n; ++i) {
        const InkLevels ink = FoldExtraInks(t, a.colour + i * channels, a.channels, a.extras);
        const int g = BlackIndex(kc, ink.k);
        const Rgb l = LutColour(t, CurveOr(cc, ink.c + g, 256) / 8, CurveOr(mc, ink.m + g, 256) / 8,
                                CurveOr(yc, ink.y + g, 256) / 8);
        // The colour multiplies into the background.
        Rgb v{};
        for (std::size_t ch = 0; ch < 3; ++ch) v[ch] = std::max(0, bg[ch] + l[ch] - 255);
        Put(a.out + 3 * i, v);
    }
}

template <PreviewClass Cls>
void Overlay(const PreviewTables& t, const PreviewArgs& a) {
    if (a.white == nullptr) return NoWhite<Cls>(t, a);
    const Rgb bg = Channels(a.background);
    const auto channels = static_cast<std::size_t>(a.channels);
    for (std::size_t i = 0; i < a.n; ++i) {
        std::uint8_t* px = a.out + 3 * i;
        const int w = WhiteLevel(a.white, i);
        if (a.whiteOnly != 0) {
            FillLightened(bg, t.whiteCurve[static_cast<std::size_t>(w)], px);
            continue;
        }
        const ColourValues cv =
            ColourValuesOf<Cls>(t, FoldExtraInks(t, a.colour + i * channels, a.channels, a.extras));
        // Without colour the white shows through the plain curve.
        if (cv.None()) {
            FillLightened(bg, t.whiteCurve[static_cast<std::size_t>(w)], px);
            continue;
        }
        const Rgb l = LutColour(t, LutIndex(cv.v[0]), LutIndex(cv.v[1]), LutIndex(cv.v[2]));
        const int lw = CubeRootLightness(t, w);
        Rgb v{};
        for (std::size_t ch = 0; ch < 3; ++ch) v[ch] = std::max(0, Lighten(bg[ch], lw) + l[ch] - 255);
        Put(px, v);
    }
}

// The under converter; `alt` scales magenta and yellow by 0.9 (class 0).
template <PreviewClass Cls, bool Alt>
void Under(const PreviewTables& t, const PreviewArgs& a) {
    if (a.white == nullptr) return NoWhite<Cls>(t, a);
    const Rgb bg = Channels(a.background);
    const auto channels = static_cast<std::size_t>(a.channels);
    for (std::size_t i = 0; i < a.n; ++i) {
        std::uint8_t* px = a.out + 3 * i;
        const int w = WhiteLevel(a.white, i);
        if (a.whiteOnly != 0) {
            FillLightened(bg, t.whiteCurve[static_cast<std::size_t>(w)], px);
            continue;
        }
        ColourValues cv = ColourValuesOf<Cls>(t, FoldExtraInks(t, a.colour + i * channels, a.channels, a.extras));
        if constexpr (Alt) {
            for (std::size_t k = 1; k < 3; ++k) {
                if (!cv.top[k]) cv.v[k] = static_cast<int>(cv.v[k] * 0.9);
            }
        }
        if (cv.None()) {
            FillLightened(bg, t.whiteCurve[static_cast<std::size_t>(w)], px);
            continue;
        }
        // Each colour value rises by the white it lacks, 255 - (W' - X')
        // when the white is the lighter; the result then shows in
        // proportion to the white, the background elsewhere.
        const int lw = CubeRootLightness(t, w);
        std::array<int, 3> index{};
        for (std::size_t k = 0; k < 3; ++k) index[k] = LutIndex(255 - std::max(0, lw - cv.v[k]));
        const Rgb l = LutColour(t, index[0], index[1], index[2]);
        Rgb v{};
        for (std::size_t ch = 0; ch < 3; ++ch) v[ch] = l[ch] * lw / 255 + bg[ch] * (255 - lw) / 255;
        Put(px, v);
    }
}

// Class-1 variant: two white curves averaged, and the colour scaled by the
// lightened background.
void UnderAltOther(const PreviewTables& t, const PreviewArgs& a) {
    if (a.white == nullptr) return NoWhite<PreviewClass::kOther>(t, a);
    const Rgb bg = Channels(a.background);
    const auto channels = static_cast<std::size_t>(a.channels);
    const auto both = [&t](int i) {
        const auto at = static_cast<std::size_t>(i);
        return (t.whiteCurve[at] + t.whiteCurveB[at]) / 2;
    };
    // A colour-table index from the mix curves, 32 beyond the table.
    const auto index = [&t](int x, int bWeight, int cWeight, int divisor, double scale) {
        if (x > kCurveTop) return 32;
        const auto at = static_cast<std::size_t>(x);
        return static_cast<int>(((bWeight * t.mixB[at] + cWeight * t.mixC[at]) / divisor) * scale);
    };
    for (std::size_t i = 0; i < a.n; ++i) {
        std::uint8_t* px = a.out + 3 * i;
        const int w = WhiteLevel(a.white, i);
        const int lw = both(w);
        const Rgb lit = {Lighten(bg[0], lw), Lighten(bg[1], lw), Lighten(bg[2], lw)};
        if (a.whiteOnly != 0) {
            Put(px, lit);
            continue;
        }
        const InkLevels ink = FoldExtraInks(t, a.colour + i * channels, a.channels, a.extras);
        const int g = BlackIndex(t.kNoWhiteHi, ink.k);
        const Rgb l = LutColour(t, index(ink.c + g, 1, 1, 16, 0.9), index(ink.m + g, 1, 2, 24, 0.8),
                                index(ink.y + g, 1, 1, 16, 0.9));
        if (l[0] == 255 && l[1] == 255 && l[2] == 255) {
            Put(px, lit);
            continue;
        }
        const int wa = both(t.cubeRootIndex[static_cast<std::size_t>(w)]);
        Rgb v{};
        for (std::size_t ch = 0; ch < 3; ++ch) {
            const int over = std::max(0, Lighten(bg[ch], wa) + l[ch] - 255);
            v[ch] = static_cast<int>(over * lit[ch] / 255.0 + 0.5);
        }
        Put(px, v);
    }
}

}  // namespace

InkLevels FoldExtraInks(const PreviewTables& t, const std::uint8_t* pixel, int channels, int extras) {
    InkLevels r{pixel[0], pixel[1], pixel[2], pixel[3]};
    if (channels != 6 && channels != 8) return r;
    // One pair: g adds to cyan and yellow directly; o, through a 2/3 power
    // law, splits 3:7 between magenta and yellow.
    const auto fold = [&t, &r](int g, int o) {
        const double b = g * 0.4;
        const int fa = t.foldA[static_cast<std::size_t>(o)];
        r.c = static_cast<int>(r.c + b);
        r.m = static_cast<int>(fa * 0.3 + r.m);
        r.y = static_cast<int>(fa * 0.7 + b + r.y);
    };
    if ((extras & 1) != 0 && channels == 8) fold(pixel[6], pixel[7]);
    if ((extras & 2) != 0) fold(pixel[4], pixel[5]);
    return r;
}

void ConvertPreviewNoWhite(const PreviewTables& t, PreviewClass cls, const PreviewArgs& a) {
    cls == PreviewClass::kZero ? NoWhite<PreviewClass::kZero>(t, a) : NoWhite<PreviewClass::kOther>(t, a);
}

void ConvertPreviewOverlay(const PreviewTables& t, PreviewClass cls, const PreviewArgs& a) {
    cls == PreviewClass::kZero ? Overlay<PreviewClass::kZero>(t, a) : Overlay<PreviewClass::kOther>(t, a);
}

void ConvertPreviewUnder(const PreviewTables& t, PreviewClass cls, const PreviewArgs& a) {
    cls == PreviewClass::kZero ? Under<PreviewClass::kZero, false>(t, a)
                               : Under<PreviewClass::kOther, false>(t, a);
}

void ConvertPreviewUnderAlt(const PreviewTables& t, PreviewClass cls, const PreviewArgs& a) {
    cls == PreviewClass::kZero ? Under<PreviewClass::kZero, true>(t, a) : UnderAltOther(t, a);
}

}  // namespace ympreader
