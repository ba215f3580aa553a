// The colour conversions behind the saturation fold: 8-bit RGB (a pure 2.2
// power law, D50 primaries) to CIE L*a*b* / LCh and back, and a hexcone hue
// with a weighted lightness share. All in double precision.
#pragma once

namespace rasterprep {

struct YMLab {
    double L;  // 0..100
    double a;  // -128..128
    double b;  // -128..128
};

struct YMLch {
    double L;  // 0..100
    double C;  // chroma, >= 0
    double h;  // hue angle in degrees, 0..360
};

struct YMHueLuma {
    double y6;   // (60 R + 30 G + 10 B) / 255, 0..100
    double hue;  // hexcone hue shifted by 45 degrees: red 45, yellow 105, ... magenta 345
};

// Bytes R, G, B (the low 8 bits of each argument) to L, C, h.
YMLch YMRgbToLch(int R, int G, int B);

// CIE 1976 L*a*b* of X, Y, Z against the white (0.96422, 1, 0.82521); L held
// to 0..100, a and b to -128..128.
YMLab YMXyzToLab(double X, double Y, double Z);

// L, C, h to three values on the quarter scale (4 x a byte, 0..1020).
void YMLchToRgb(double L, double C, double h, int* R4, int* G4, int* B4);

// Lightness share and hue of bytes R, G, B (the low 8 bits of each argument);
// hue 0 for a grey.
YMHueLuma YMRgbHueLuma(int R, int G, int B);

}  // namespace rasterprep
