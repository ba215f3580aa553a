#include "lut/brightness.h"

#include "lut/foldins.h"
#include "lut/grid_pass.h"

namespace rasterprep {

namespace {

constexpr int kMaxLevel = 40;

// Output byte of grid point k (input 16 k, 255 for k = 16) for levels 0, 10,
// 20, 30 and 40.
constexpr double kRows[5][kBrightnessPoints] = {
    {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 255},
    {0, 17.0042, 34.0062, 51.006, 68.0123, 85.0273, 101.9922, 118.8986, 135.9983, 153.4912,
     170.997, 188.0071, 204.0032, 218.828, 233.0079, 245.9993, 255},
    {0, 17.8696, 36.0091, 54.5036, 72.9983, 91.1108, 109.0072, 126.876, 144.989, 163.3756,
     180.9982, 197.1208, 211.9964, 225.7853, 238.0073, 248.0046, 255},
    {0, 19.6401, 39.0036, 57.9871, 77.01, 96.425, 116.0137, 135.2952, 153.9921, 171.9275,
     188.9949, 205.0208, 218.9901, 230.6217, 241.0061, 249.9961, 255},
    {0, 20.5316, 41.0033, 61.3864, 82.0066, 103.0908, 123.9924, 144.0399, 163.0126, 180.7877,
     196.9919, 211.3919, 224.0097, 234.8702, 243.9994, 250.9944, 255},
};

// Ten times the blended row at point k. Level L mixes rows e = (L - 1) / 10
// and e + 1 with weights 9 - f and f + 1 (f = (L - 1) mod 10), so levels 10,
// 20, 30 and 40 give rows 1 to 4 and level 1 is one tenth of the way from
// row 0 to row 1.
double BlendedTimesTen(int level, int k) {
    const int c = level - 1;
    const int e = c / 10;
    const int f = c % 10;
    return (9 - f) * kRows[e][k] + (f + 1) * kRows[e + 1][k];
}

}  // namespace

std::array<std::uint8_t, kBrightnessPoints> BrightnessControlPoints(int level) {
    std::array<std::uint8_t, kBrightnessPoints> points{};
    for (int k = 0; k < kBrightnessPoints; ++k) {
        points[static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(BlendedTimesTen(level, k) / 10.0 + 0.5);
    }
    return points;
}

ToneCurve BrightnessCurve(int level) {
    ToneCurve curve{};
    for (int i = 0; i < 256; ++i) {
        // Linear between points k and k + 1 in sixteenths: X is 160 times
        // the blended value. (X + 8) / 16 rounds it to tenths, + 5 then / 10
        // rounds to the byte, x 4 puts it on the quarter scale; truncated once
        // at the end, so every entry carries 2.2 before truncation.
        const int k = i >> 4;
        const int t = i & 15;
        const double x = BlendedTimesTen(level, k) * (16 - t) + BlendedTimesTen(level, k + 1) * t;
        curve[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(((x + 8.0) * 0.0625 + 5.0) / 10.0 * 4.0);
    }
    return curve;
}

std::int32_t ApplyYMBrightness(YMColorLut* table, int level) {
    if (level < 1 || level > kMaxLevel || !IsUsableLut(table)) return kErrBrightness;
    const auto points = BrightnessControlPoints(level);
    RunGridPass(table->grid.get(), table->channels, [&points](int r, int g, int b, std::uint8_t rgb[3]) {
        rgb[0] = points[static_cast<std::size_t>(r)];
        rgb[1] = points[static_cast<std::size_t>(g)];
        rgb[2] = points[static_cast<std::size_t>(b)];
    });
    table->brightnessCurve = BrightnessCurve(level);
    return 0;
}

}  // namespace rasterprep
