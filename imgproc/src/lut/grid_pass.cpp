#include "lut/grid_pass.h"

#include <algorithm>
#include <vector>

#include "imgproc/colour_file_layout.h"
#include "lut/color_lut.h"
#include "lut/lut_lookup.h"

namespace rasterprep {

void RunGridPass(std::uint16_t* grid, int n, const GridCoordinates& coordinates) {
    if (grid == nullptr || n < 1 || n > kLutMaxChannels) return;
    constexpr int kSide = colourfile::kGridSide;
    const std::size_t values = static_cast<std::size_t>(n) * colourfile::kGridPoints;
    std::vector<std::uint16_t> scratch(values);
    std::uint16_t* out = scratch.data();
    for (int r = 0; r < kSide; ++r) {
        for (int g = 0; g < kSide; ++g) {
            for (int b = 0; b < kSide; ++b) {
                std::uint8_t rgb[3] = {};
                coordinates(r, g, b, rgb);
                YMLutInterpolate(rgb, out, grid, n);
                out += n;
            }
        }
    }
    std::copy(scratch.begin(), scratch.end(), grid);
}

}  // namespace rasterprep
