// Calibration curves: one tone bend per ink,
//     raw[i] = 65280 i (25500 - A (255 - i)) / 255^2 / 100, rounded,
// which runs from 0 to exactly 65280 and rises throughout for A below 100;
// a larger A holds the mid-tones back further. White curves bend the other
// way, more strongly for the higher white levels.
#include <array>
#include <vector>

#include "builders.h"

namespace qzdata {

namespace {

// Curve factors of cyan, magenta, yellow, black, extra 1, extra 2.
constexpr std::array<int, 6> kInkFactor = {20, 22, 12, 25, 18, 18};

// raw[i] = (65280 i (25500 + bend (255 - i)) + 3251250) / 6502500, where
// 6502500 = 255^2 x 100 and 3251250 is half of it (rounding).
Curve256 BentCurve(std::int64_t bend) {
    Curve256 curve{};
    for (std::int64_t i = 0; i < 256; ++i) {
        const std::int64_t v = (65280 * i * (25500 + bend * (255 - i)) + 3251250) / 6502500;
        curve[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(v);
    }
    return curve;
}

}  // namespace

Curve256 InkCurve(int ink, int hrSteepening) {
    return BentCurve(-(kInkFactor[static_cast<std::size_t>(ink)] + hrSteepening));
}

Curve256 WhiteCurve(int k) { return BentCurve(25 * k); }

Bytes BuildCalibration(const CalibrationSpec& def) {
    std::vector<Curve256> curves;
    for (int ink = 0; ink < def.inks; ++ink) curves.push_back(InkCurve(ink, def.hrSteepening));
    if (def.version == 10) {
        for (int k = 0; k < 5; ++k) curves.push_back(WhiteCurve(k));
    }
    return CalibrationFileBytes(def.version, curves);
}

}  // namespace qzdata
