#include "preview_tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ympreader {
namespace {

constexpr CurveAnchors kCMCurve = {6, 12, 24, 49, 102, 151, 182, 204, 222, 239, 253};
constexpr CurveAnchors kYCurve = {9, 18, 35, 66, 120, 163, 193, 215, 231, 244, 254};
constexpr CurveAnchors kWhiteCurve = {17, 33, 60, 100, 149, 178, 200, 218, 232, 244, 254};
constexpr CurveAnchors kNoWhiteC = {9, 18, 36, 71, 131, 173, 200, 220, 235, 246, 254};
constexpr CurveAnchors kNoWhiteM = {10, 20, 40, 76, 134, 175, 203, 222, 235, 246, 254};
constexpr CurveAnchors kNoWhiteY = {11, 21, 41, 75, 127, 168, 199, 220, 235, 246, 254};
constexpr CurveAnchors kKCurveHi = {2, 4, 9, 18, 36, 55, 76, 101, 132, 179, 246};
constexpr CurveAnchors kKNoWhiteHi = {7, 14, 28, 54, 104, 146, 180, 207, 227, 242, 254};
constexpr CurveAnchors kNoWhiteCMHi = {12, 24, 47, 84, 142, 184, 210, 227, 239, 248, 254};
constexpr CurveAnchors kMixA = {12, 24, 46, 87, 147, 186, 211, 228, 239, 248, 254};
constexpr CurveAnchors kMixB = {26, 50, 88, 140, 191, 213, 226, 236, 243, 249, 254};
constexpr CurveAnchors kMixC = {11, 22, 44, 95, 182, 212, 226, 236, 244, 250, 255};
constexpr CurveAnchors kWhiteCurveB = {23, 45, 87, 155, 204, 223, 234, 241, 246, 250, 255};

struct Point {
    int x, y;
};

// Linear between neighbouring points, rounded half up: the points rise, so
// every step is a non-negative integer quotient.
template <std::size_t N, std::size_t M>
void Interpolate(const std::array<Point, N>& pts, std::array<int, M>& out) {
    for (std::size_t s = 0; s + 1 < N; ++s) {
        const Point a = pts[s], b = pts[s + 1];
        const int dx = b.x - a.x;
        for (int x = a.x; x <= b.x; ++x) {
            out[static_cast<std::size_t>(x)] = a.y + ((b.y - a.y) * (x - a.x) * 2 + dx) / (2 * dx);
        }
    }
}

std::array<int, 256> MakeLevelRemap() {
    constexpr std::array<Point, 9> pts = {
        {{0, 0}, {1, 0}, {2, 1}, {16, 13}, {64, 59}, {128, 123}, {200, 197}, {254, 253}, {255, 255}}};
    std::array<int, 256> out{};
    Interpolate(pts, out);
    return out;
}

// ---- The colour table ----
//
// A multilinear blend of the eight corner colours, each ink's index mapped
// to a coverage t in 0..1 first. t is piecewise linear through the cyan
// ramp's red (255, 140, 91, 75 at indices 0, 8, 16, 32), so the cyan axis's
// red is exact. Full coverage is reached at index 31 already: a full curve
// value, 255, divides by 8 to 31, and full ink must show the corner colour.
// Two smooth corrections, both zero at every corner, then fit the remaining
// given rows: one bends green along the cyan axis (205 and 202 at indices 8
// and 16, below the blend's line), fading out as magenta and yellow come in; the other, a sin^2 bump in all three inks peaking at 16,
// brings the mid grey (16, 16, 16) to 63, 63, 63.

using Rgb = std::array<double, 3>;
constexpr std::array<Rgb, 8> kCorner = {{
    {255, 255, 255},  // paper          (bit 2 cyan, bit 1 magenta, bit 0 yellow)
    {255, 255, 42},   // yellow
    {250, 15, 255},   // magenta
    {255, 39, 4},     // magenta + yellow
    {75, 210, 255},   // cyan
    {16, 255, 107},   // cyan + yellow
    {42, 0, 255},     // cyan + magenta
    {0, 0, 0},        // all three
}};

double PiecewiseLinear(const std::array<std::array<double, 2>, 4>& pts, double x) {
    for (std::size_t s = 0; s + 1 < pts.size(); ++s) {
        const auto& a = pts[s];
        const auto& b = pts[s + 1];
        if (x <= b[0]) return a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0]);
    }
    return pts.back()[1];
}

double Coverage(int i) {
    return PiecewiseLinear({{{0, 0}, {8, 115.0 / 180}, {16, 164.0 / 180}, {31, 1}}}, i);
}

// Green of the plain blend along the cyan axis: 255 - 45 t.
double CyanAxisGreenBend(int i) {
    const double g8 = 205 - (255 - 45 * Coverage(8));
    const double g16 = 202 - (255 - 45 * Coverage(16));
    return PiecewiseLinear({{{0, 0}, {8, g8}, {16, g16}, {31, 0}}}, i);
}

double Bump(int i) {
    const double s = std::sin(std::numbers::pi * i / 32.0);
    return s * s;
}

Rgb Blend(int c, int m, int y, const Rgb& greyLift) {
    const double tc = Coverage(c), tm = Coverage(m), ty = Coverage(y);
    Rgb v{};
    for (int k = 0; k < 8; ++k) {
        const double w = ((k & 4) ? tc : 1 - tc) * ((k & 2) ? tm : 1 - tm) * ((k & 1) ? ty : 1 - ty);
        for (int ch = 0; ch < 3; ++ch) v[ch] += w * kCorner[k][ch];
    }
    v[1] += CyanAxisGreenBend(c) * (1 - tm) * (1 - ty);
    const double bump = Bump(c) * Bump(m) * Bump(y);
    for (int ch = 0; ch < 3; ++ch) v[ch] += greyLift[ch] * bump;
    return v;
}

void FillLut(PreviewTables& t) {
    constexpr double kGrey = 63;
    const Rgb plain = Blend(16, 16, 16, {});
    const Rgb lift = {kGrey - plain[0], kGrey - plain[1], kGrey - plain[2]};
    for (int c = 0; c < kLutSide; ++c) {
        for (int m = 0; m < kLutSide; ++m) {
            for (int y = 0; y < kLutSide; ++y) {
                const Rgb v = Blend(c, m, y, lift);
                std::uint8_t* e = t.lut.data() + (static_cast<std::size_t>((c * kLutSide + m) * kLutSide + y)) * 3;
                for (int ch = 0; ch < 3; ++ch) {
                    e[ch] = static_cast<std::uint8_t>(std::clamp(std::lround(v[ch]), 0L, 255L));
                }
            }
        }
    }
}

PreviewTables MakeDefaultTables() {
    PreviewTables t;
    for (int i = 0; i <= kCurveTop; ++i) t.kStep[static_cast<std::size_t>(i)] = i < kCurveTop ? 4 * i : 255;
    t.cmCurve = CurveThrough(kCMCurve);
    t.yCurve = CurveThrough(kYCurve);
    t.whiteCurve = CurveThrough(kWhiteCurve);
    t.noWhiteC = CurveThrough(kNoWhiteC);
    t.noWhiteM = CurveThrough(kNoWhiteM);
    t.noWhiteY = CurveThrough(kNoWhiteY);
    t.kCurveHi = CurveThrough(kKCurveHi);
    t.kNoWhiteHi = CurveThrough(kKNoWhiteHi);
    t.noWhiteCMHi = CurveThrough(kNoWhiteCMHi);
    t.mixA = CurveThrough(kMixA);
    t.mixB = CurveThrough(kMixB);
    t.mixC = CurveThrough(kMixC);
    t.whiteCurveB = CurveThrough(kWhiteCurveB);
    t.levelRemap = MakeLevelRemap();
    FillPowerTables(t);
    FillLut(t);
    return t;
}

}  // namespace

Curve CurveThrough(const CurveAnchors& anchors) {
    std::array<Point, 13> pts{};
    pts[0] = {0, 0};
    for (std::size_t i = 0; i < anchors.size(); ++i) pts[i + 1] = {kCurveAnchorIndex[i], anchors[i]};
    pts[12] = {kCurveTop, 255};
    Curve out{};
    Interpolate(pts, out);
    return out;
}

void FillPowerTables(PreviewTables& t) {
    for (int v = 0; v < 256; ++v) {
        const auto i = static_cast<std::size_t>(v);
        t.cubeRootIndex[i] = std::min(static_cast<int>(std::pow(v / 64.0, 0.333) * 64), kCurveTop);
        const int o = static_cast<int>(std::pow(v / 64.0, 0.6666666666666666) * 64);
        t.foldA[i] = static_cast<int>(o * 0.8);
    }
}

const PreviewTables& DefaultPreviewTables() {
    static const PreviewTables tables = MakeDefaultTables();
    return tables;
}

}  // namespace ympreader
