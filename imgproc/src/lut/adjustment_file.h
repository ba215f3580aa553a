// Reading the curve files of the adjustments (Improve and Chroma): a 116-byte
// header, then 512-byte curves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lut/color_lut.h"

namespace rasterprep {

struct AdjustmentFileFormat {
    std::string_view text;               // header text
    std::int32_t version;                // the int32 at offset 32
    std::optional<std::int32_t> second;  // the int32 at offset 36, when checked
    std::int32_t openError;
    std::int32_t headerError;            // wrong text or number, or a short header
    std::int32_t curveError;             // a curve shorter than 512 bytes
};

// The curves of the file at `path` in file order, as many as `curves` holds.
// 0, or one of the format's codes.
std::int32_t ReadAdjustmentCurves(std::string_view path, const AdjustmentFileFormat& format,
                                  std::span<ToneCurve> curves);

}  // namespace rasterprep
