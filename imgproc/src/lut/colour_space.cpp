#include "lut/colour_space.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rasterprep {

namespace {

constexpr double kWhiteX = 0.96422;
constexpr double kWhiteZ = 0.82521;
constexpr double kGamma = 2.2;

// CIE constants: below (6/29)^3 the cube root is replaced by the straight
// line 7.787 t + 16/116 (7.787 ~ (29/6)^2 / 3), and L by 903.29 Y.
constexpr double kEpsilon = 0.008856;
constexpr double kSlope = 7.787;
constexpr double kOffset = 16.0 / 116.0;
constexpr double kKappa = 903.29;
constexpr double kLabLimit = 128.0;

int Byte(int v) { return v & 0xFF; }

double Linear(int v) { return std::pow(Byte(v) / 255.0, kGamma); }

double F(double t) { return t > kEpsilon ? std::cbrt(t) : kSlope * t + kOffset; }

// X (or Z) of an f value, the inverse of F.
double FInverse(double f) {
    const double cube = f * f * f;
    return cube > kEpsilon ? cube : (f - kOffset) / kSlope;
}

// A linear value to the quarter scale: the 2.2 root, rounded to a byte and
// held to 0..255 while still a double, then times 4.
int QuarterScale(double linear) {
    const double v = linear > 0.0 ? std::pow(linear, 1.0 / kGamma) * 255.0 + 0.5 : 0.0;
    return 4 * static_cast<int>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

YMLab YMXyzToLab(double X, double Y, double Z) {
    const double xr = X / kWhiteX;
    const double yr = Y;
    const double zr = Z / kWhiteZ;
    const double L = yr > kEpsilon ? 116.0 * std::cbrt(yr) - 16.0 : kKappa * yr;
    // Where both arguments lie on the straight part, the difference of the
    // two lines is formed directly: 500 x 7.787 = 3893.5, 200 x 7.787 = 1557.4.
    const double a = (xr <= kEpsilon && yr <= kEpsilon) ? 3893.5 * (xr - yr) : 500.0 * (F(xr) - F(yr));
    const double b = (yr <= kEpsilon && zr <= kEpsilon) ? 1557.4 * (yr - zr) : 200.0 * (F(yr) - F(zr));
    return {std::clamp(L, 0.0, 100.0), std::clamp(a, -kLabLimit, kLabLimit),
            std::clamp(b, -kLabLimit, kLabLimit)};
}

YMLch YMRgbToLch(int R, int G, int B) {
    const double r = Linear(R);
    const double g = Linear(G);
    const double b = Linear(B);
    const double X = 0.436066 * r + 0.385147 * g + 0.143066 * b;
    const double Y = 0.222488 * r + 0.716873 * g + 0.060608 * b;
    const double Z = 0.013916 * r + 0.097076 * g + 0.714096 * b;
    const YMLab lab = YMXyzToLab(X, Y, Z);
    const double C = std::sqrt(lab.a * lab.a + lab.b * lab.b);
    double h = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    if (h < 0.0) h += 360.0;
    if (h > 360.0) h -= 360.0;
    return {lab.L, C, h};
}

void YMLchToRgb(double L, double C, double h, int* R4, int* G4, int* B4) {
    L = std::clamp(L, 0.0, 100.0);
    const double radians = h * std::numbers::pi / 180.0;
    const double a = std::clamp(C * std::cos(radians), -kLabLimit, kLabLimit);
    const double b = std::clamp(C * std::sin(radians), -kLabLimit, kLabLimit);

    // 1560896 = 116^3: Y = ((L + 16) / 116)^3 above L = 8 (kappa x epsilon).
    const double Y = L > 7.99954 ? (L + 16.0) * (L + 16.0) * (L + 16.0) / 1560896.0 : L / kKappa;
    const double fy = F(Y);
    const double X = FInverse(fy + a / 500.0) * kWhiteX;
    const double Z = FInverse(fy - b / 200.0) * kWhiteZ;

    const double rl = 3.134107157 * X - 1.617390402 * Y - 0.490630639 * Z;
    const double gl = -0.978784152 * X + 1.916278419 * Y + 0.033453389 * Z;
    const double bl = 0.07198222 * X - 0.228984673 * Y + 1.405385403 * Z;
    *R4 = QuarterScale(rl);
    *G4 = QuarterScale(gl);
    *B4 = QuarterScale(bl);
}

YMHueLuma YMRgbHueLuma(int R, int G, int B) {
    R = Byte(R);
    G = Byte(G);
    B = Byte(B);
    const double y6 = (60.0 * R + 30.0 * G + 10.0 * B) / 255.0;
    // The hexcone hue from integer differences: each sextant is a 60-degree
    // ramp between two primaries or secondaries.
    double hue = 0.0;
    if (R == G && G == B) {
        hue = 0.0;
    } else if (R < G) {
        if (B < G) {
            hue = R < B ? 165.0 + 60.0 * (B - R) / (G - R) : 165.0 - 60.0 * (R - B) / (G - B);
        } else {
            hue = 285.0 - 60.0 * (G - R) / (B - R);
        }
    } else if (B < R) {
        hue = G < B ? 405.0 - 60.0 * (B - G) / (R - G) : 45.0 + 60.0 * (G - B) / (R - B);
    } else {
        hue = 285.0 + 60.0 * (R - G) / (B - G);
    }
    if (hue > 360.0) hue -= 360.0;
    return {y6, hue};
}

}  // namespace rasterprep
