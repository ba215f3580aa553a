// The end of the page: the cells become the thumbnail.
//
// 1. Averaging: each sum over the samples a full cell receives.
// 2. Bilinear resampling of the grid to the thumbnail, in double precision;
//    thumbnail pixels that fall on the last grid row or column have no
//    right or lower neighbour and stay 0 (no coverage).
// 3. The transparent colour fades the coverage of nearby colours.
// 4. Compositing by ink selection over white or a 3 x 3 checkerboard.
#include <algorithm>
#include <cstddef>

#include "converter/fade_tables.h"
#include "imgproc/rasterprep_codes.h"
#include "preview/ym_preview.h"

namespace rasterprep {

namespace {

constexpr std::size_t kRgba = 4;

// Checkerboard backgrounds: dark squares are those with (i/3 + j/3) odd.
constexpr std::int32_t kDarkSquare = 190;
constexpr std::int32_t kLightSquare = 240;
// The falloff table tops out at 254, which keeps the whole coverage.
constexpr std::int32_t kFalloffFull = 254;

void Average(YMPreview& p) {
    if (p.averaged) return;
    p.averaged = true;
    const std::int64_t n = std::max(p.samplesPerCell, 1);
    // A host that hands the same lines again can push a sum past a full
    // cell; the average still fits a byte.
    const auto average = [n](std::int64_t& sum) { sum = std::min<std::int64_t>(sum / n, 255); };
    for (PreviewCell& cell : p.cells) {
        average(cell.red);
        average(cell.green);
        average(cell.blue);
        average(cell.coverage);
    }
}

std::vector<std::uint8_t> Resample(const YMPreview& p) {
    const auto w = static_cast<std::size_t>(p.thumbWidth);
    const auto h = static_cast<std::size_t>(p.thumbHeight);
    std::vector<std::uint8_t> out(w * h * kRgba, 0);
    const double qx = static_cast<double>(p.thumbWidth) / p.gridWidth;
    const double qy = static_cast<double>(p.thumbHeight) / p.gridHeight;
    const auto cellAt = [&p](std::int32_t cy, std::int32_t cx) -> const PreviewCell& {
        return p.cells[static_cast<std::size_t>(cy) * static_cast<std::size_t>(p.gridWidth) +
                       static_cast<std::size_t>(cx)];
    };
    for (std::int32_t i = 0; i < p.thumbHeight; ++i) {
        const double fy = i / qy;
        const auto cy = static_cast<std::int32_t>(fy);
        if (cy >= p.gridHeight - 1) continue;
        const double ay = fy - cy;
        for (std::int32_t j = 0; j < p.thumbWidth; ++j) {
            const double fx = j / qx;
            const auto cx = static_cast<std::int32_t>(fx);
            if (cx >= p.gridWidth - 1) continue;
            const double ax = fx - cx;
            const PreviewCell& c00 = cellAt(cy, cx);
            const PreviewCell& c01 = cellAt(cy, cx + 1);
            const PreviewCell& c10 = cellAt(cy + 1, cx);
            const PreviewCell& c11 = cellAt(cy + 1, cx + 1);
            // Terms summed in this order (no contraction into fused
            // multiply-adds), so every build gives the same bytes.
            const auto blend = [&](std::int64_t v00, std::int64_t v01, std::int64_t v10, std::int64_t v11) {
                const double v = 0.5 + (1 - ax) * (1 - ay) * static_cast<double>(v00) +
                                 ax * (1 - ay) * static_cast<double>(v01) +
                                 (1 - ax) * ay * static_cast<double>(v10) +
                                 ax * ay * static_cast<double>(v11);
                return static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
            };
            std::uint8_t* px = out.data() + (static_cast<std::size_t>(i) * w + static_cast<std::size_t>(j)) * kRgba;
            px[0] = blend(c00.red, c01.red, c10.red, c11.red);
            px[1] = blend(c00.green, c01.green, c10.green, c11.green);
            px[2] = blend(c00.blue, c01.blue, c10.blue, c11.blue);
            px[3] = blend(c00.coverage, c01.coverage, c10.coverage, c11.coverage);
        }
    }
    return out;
}

// Coverage fades towards 0 as a colour nears the transparent colour: with D
// the squared distance, a x falloff[D x 255 / tolerance^2] / 254 for D below
// tolerance^2.
void ApplyTransparentColour(const YMPreview& p, std::vector<std::uint8_t>& rgba) {
    if (p.transparentOn == 0 || p.toleranceSquared <= 0) return;
    for (std::size_t k = 0; k < rgba.size(); k += kRgba) {
        std::uint8_t* px = rgba.data() + k;
        const std::int64_t dr = px[0] - p.transparentRed;
        const std::int64_t dg = px[1] - p.transparentGreen;
        const std::int64_t db = px[2] - p.transparentBlue;
        const std::int64_t d = dr * dr + dg * dg + db * db;
        if (d >= p.toleranceSquared) continue;
        const std::int32_t falloff = kTransparentFalloff[static_cast<std::size_t>(d * 255 / p.toleranceSquared)];
        px[3] = static_cast<std::uint8_t>(px[3] * falloff / kFalloffFull);
    }
}

std::int32_t Luma(const std::uint8_t* px) { return (77 * px[0] + 150 * px[1] + 29 * px[2]) >> 8; }

// All numerators below are at least 0, so integer division rounds down.
void Composite(const YMPreview& p, const std::vector<std::uint8_t>& rgba, std::vector<std::uint8_t>& rgb) {
    for (std::int32_t i = 0; i < p.thumbHeight; ++i) {
        for (std::int32_t j = 0; j < p.thumbWidth; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * static_cast<std::size_t>(p.thumbWidth) +
                                  static_cast<std::size_t>(j);
            const std::uint8_t* in = rgba.data() + k * kRgba;
            std::uint8_t* out = rgb.data() + k * 3;
            const std::int32_t a = in[3];
            const bool dark = (i / 3 + j / 3) % 2 == 1;
            switch (p.inkSelect) {
            case 0:  // colour over white; the sums ignore the coverage, so clip at white
                for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::min(255, in[c] + 255 - a));
                break;
            case 3: {  // grey over white
                const std::int32_t y = Luma(in);
                std::fill_n(out, 3, static_cast<std::uint8_t>(((y - 255) * a + 65025) / 255));
                break;
            }
            case 1: {  // white as brightness over the checkerboard
                const std::int32_t y = Luma(in) * a / 255;
                const std::int32_t v = dark ? (48450 + 65 * y) / 255 : (61200 + 15 * y) / 255;
                std::fill_n(out, 3, static_cast<std::uint8_t>(v));
                break;
            }
            default: {  // colour over the checkerboard
                const std::int32_t bg = dark ? kDarkSquare : kLightSquare;
                for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(((in[c] - bg) * a + 255 * bg) / 255);
                break;
            }
            }
        }
    }
}

}  // namespace

std::int32_t RenderYMPreview(YMPreview* preview, std::vector<std::uint8_t>& rgb) {
    rgb.clear();
    if (preview == nullptr) return kErrBadArgument;
    YMPreview& p = *preview;
    if (!p.HasCells() || p.thumbWidth <= 0 || p.thumbHeight <= 0) return 0;
    Average(p);
    std::vector<std::uint8_t> rgba = Resample(p);
    ApplyTransparentColour(p, rgba);
    rgb.assign(static_cast<std::size_t>(p.thumbWidth) * static_cast<std::size_t>(p.thumbHeight) * 3, 0);
    Composite(p, rgba, rgb);
    return 0;
}

}  // namespace rasterprep
