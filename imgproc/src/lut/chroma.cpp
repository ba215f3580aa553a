// Saturation: the Chroma file's curve for the level, applied to the colour of
// every grid point through YMAdjustChroma.
#include <array>
#include <string>

#include "envhelpers/envhelpers.h"
#include "imgproc/colour_file_layout.h"
#include "lut/adjustment_file.h"
#include "lut/chroma_adjust.h"
#include "lut/curve_blend.h"
#include "lut/foldins.h"
#include "lut/grid_pass.h"

namespace rasterprep {

namespace {

constexpr const char* kChromaFileName = "QZK8n.ymcp";
// The first pass of the double pass.
constexpr int kPrePassLevel = 15;
// Quarter-scale value of a coordinate of 255.
constexpr int kFullQuarter = 1020;

// The adjusted colour of grid point (kR, kG, kB) given as bytes R, G, B, as
// bytes: an axis whose grid coordinate is 255 stays at 255.
void AdjustedBytes(int kR, int kG, int kB, const int in[3], const ToneCurve& curve,
                   std::uint8_t out[3]) {
    int q[3];
    YMAdjustChroma(in[0], in[1], in[2], curve, &q[0], &q[1], &q[2]);
    const int k[3] = {kR, kG, kB};
    for (int c = 0; c < 3; ++c) {
        if (GridCoordinate(k[c]) == 255) q[c] = kFullQuarter;
        out[c] = static_cast<std::uint8_t>(q[c] / 4);
    }
}

}  // namespace

std::int32_t ReadYMChromaFile(ToneCurve& curve, int level) {
    static constexpr AdjustmentFileFormat kFormat{colourfile::kChromaText, colourfile::kChromaVersion,
                                                  std::nullopt, kErrChromaOpen, kErrChromaHeader,
                                                  kErrChromaCurve};
    static_assert(colourfile::kChromaCurveCount == 4);
    // Curve 0 is the identity ramp, which stands for level 0; the file holds
    // T1 to T4.
    std::array<ToneCurve, 5> curves{};
    for (std::size_t i = 0; i < curves[0].size(); ++i) curves[0][i] = static_cast<std::uint16_t>(4 * i);
    const std::string path = envhelpers::GetDriverDirA() + kChromaFileName;
    if (const std::int32_t rc = ReadAdjustmentCurves(path, kFormat, std::span(curves).subspan(1)); rc != 0) {
        return rc;
    }
    curve = BlendLevelCurves(curves, level);
    return 0;
}

void ApplyYMSaturation(std::uint16_t* grid, const ToneCurve& curve, int n) {
    RunGridPass(grid, n, [&](int r, int g, int b, std::uint8_t rgb[3]) {
        const int in[3] = {GridCoordinate(r), GridCoordinate(g), GridCoordinate(b)};
        AdjustedBytes(r, g, b, in, curve, rgb);
    });
}

std::int32_t ApplyYMSaturationTwice(std::uint16_t* grid, const ToneCurve& curve, int n) {
    ToneCurve prePass{};
    if (const std::int32_t rc = ReadYMChromaFile(prePass, kPrePassLevel); rc != 0) return rc;
    RunGridPass(grid, n, [&](int r, int g, int b, std::uint8_t rgb[3]) {
        const int in[3] = {GridCoordinate(r), GridCoordinate(g), GridCoordinate(b)};
        std::uint8_t first[3];
        AdjustedBytes(r, g, b, in, prePass, first);
        const int middle[3] = {first[0], first[1], first[2]};
        AdjustedBytes(r, g, b, middle, curve, rgb);
    });
    return 0;
}

}  // namespace rasterprep
