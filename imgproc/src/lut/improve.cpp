// Contrast: the Improve file's curves, blended for the level, folded into the
// grid on every axis.
#include <array>

#include "colourfiles/data_file.h"
#include "imgproc/colour_file_layout.h"
#include "lut/adjustment_file.h"
#include "lut/curve_blend.h"
#include "lut/foldins.h"
#include "lut/grid_pass.h"

namespace rasterprep {

std::unique_ptr<ToneCurve> ReadYMImproveFile(const char* path, int level, int* error) {
    int ignored = 0;
    int& code = error != nullptr ? *error : ignored;
    static constexpr AdjustmentFileFormat kFormat{colourfile::kImproveText, colourfile::kImproveVersion,
                                                  colourfile::kImproveSecond, kErrImproveOpen,
                                                  kErrImproveHeader, kErrImproveCurve};
    static_assert(colourfile::kImproveCurveCount == 5);
    std::array<ToneCurve, 5> curves{};  // T0 to T4
    code = ReadAdjustmentCurves(colourfile::BoundedPath(path), kFormat, curves);
    if (code != 0) return nullptr;
    return std::make_unique<ToneCurve>(BlendLevelCurves(curves, level));
}

std::int32_t ApplyYMContrast(YMColorLut* table, const ToneCurve& curve) {
    if (!IsUsableLut(table)) return kErrContrastTable;
    // Every axis is remapped by the curve: the 8-bit result is entry / 4, of
    // which the low 8 bits are kept, so a coordinate never leaves the grid.
    auto remap = [&curve](int k) {
        return static_cast<std::uint8_t>(curve[static_cast<std::size_t>(GridCoordinate(k))] >> 2);
    };
    RunGridPass(table->grid.get(), table->channels, [&](int r, int g, int b, std::uint8_t rgb[3]) {
        rgb[0] = remap(r);
        rgb[1] = remap(g);
        rgb[2] = remap(b);
    });
    table->contrastCurve = curve;
    return 0;
}

}  // namespace rasterprep
