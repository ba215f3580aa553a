// The tables of the preview converters: the colour table of the inks, the
// level curves, and the precomputed power laws of the white lightness and of
// the extra-ink fold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ympreader {

inline constexpr int kLutSide = 33;       // indices 0..32 per ink
inline constexpr int kCurveTop = 64;      // full coverage
using Curve = std::array<int, kCurveTop + 1>;

struct PreviewTables {
    // Entry (c, m, y) holds R, G, B at byte ((c * 33 + m) * 33 + y) * 3.
    std::array<std::uint8_t, kLutSide * kLutSide * kLutSide * 3> lut{};
    Curve kStep{}, cmCurve{}, yCurve{}, whiteCurve{}, noWhiteC{}, noWhiteM{}, noWhiteY{};
    Curve kCurveHi{}, kNoWhiteHi{}, noWhiteCMHi{}, mixA{}, mixB{}, mixC{}, whiteCurveB{};
    std::array<int, 256> levelRemap{};
    // By white level: min(trunc(pow(w / 64, 0.333) * 64), 64).
    std::array<int, 256> cubeRootIndex{};
    // By extra-ink level o: trunc(trunc(pow(o / 64, 2/3) * 64) * 0.8).
    std::array<int, 256> foldA{};

    const std::uint8_t* LutEntry(int c, int m, int y) const {
        return lut.data() + (static_cast<std::size_t>((c * kLutSide + m) * kLutSide + y)) * 3;
    }
};

// The curve anchors, at the indices 1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 63;
// every curve also runs through (0, 0) and (64, 255).
inline constexpr std::array<int, 11> kCurveAnchorIndex = {1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 63};
using CurveAnchors = std::array<int, 11>;

// Piecewise linear through (0, 0), the anchors and (64, 255), rounded.
Curve CurveThrough(const CurveAnchors& anchors);

// Fills the power-law tables of `t` (cube-root index, fold amount).
void FillPowerTables(PreviewTables& t);

// The printer's tables, made once.
const PreviewTables& DefaultPreviewTables();

}  // namespace ympreader
