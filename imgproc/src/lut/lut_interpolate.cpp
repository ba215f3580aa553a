#include "lut/lut_lookup.h"
#include "lut/tetrahedral.h"

namespace rasterprep {

void YMLutInterpolate(const std::uint8_t rgb[3], std::uint16_t* out, const std::uint16_t* grid,
                      int n) {
    if (rgb == nullptr || out == nullptr || grid == nullptr) return;
    lut::WithChannelCount(n, [&]<int kChannels>() {
        lut::InterpolatePixel<kChannels>(rgb[0], rgb[1], rgb[2], out, grid);
    });
}

}  // namespace rasterprep
