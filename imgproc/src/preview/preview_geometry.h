// The size of a preview: its grid of averaging cells over the platen, the
// thumbnail size, and how densely the band pixels are sampled.
#pragma once

#include <cstdint>

namespace rasterprep {

struct PreviewGeometry {
    std::int32_t gridWidth = 0;   // 0 (either side): no preview
    std::int32_t gridHeight = 0;
    std::int32_t thumbWidth = 0;
    std::int32_t thumbHeight = 0;
    std::int32_t step = 1;            // sample every step-th pixel and line
    std::int32_t samplesPerCell = 0;  // (platen units per cell) / step^2
};

// The known platens by exact size; any other gets 138 x 163 pixels and 8
// cells per inch. A platen with fewer than one cell on a side gets no grid.
PreviewGeometry PreviewGeometryFor(std::int32_t platenWidth, std::int32_t platenHeight);

}  // namespace rasterprep
