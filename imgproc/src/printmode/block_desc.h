// The descriptor of one graphics block of a page, as the print mode lookup
// plans it. Read by the job header, the halftone engine and the plane
// encoders.
#pragma once

#include <cstdint>

namespace rasterprep {

struct YMBlockDesc {
    std::int32_t colorPresent;  // 1: the block prints the colour planes
    std::int32_t whiteCodeA;    // first white code; -1: the block prints no white
    std::int32_t whiteCodeB;    // second white code; -1 when absent or equal to the first
    std::int32_t whiteMode;     // 2 when the mode gave two white codes, else 0
    std::int32_t layerRepeats;  // layers the block is printed as (1-3)
    std::int32_t passVariant;   // 0-4, selects the pass code of the graphics start

    bool operator==(const YMBlockDesc&) const = default;
};

static_assert(sizeof(YMBlockDesc) == 24, "YMBlockDesc is six int32");

}  // namespace rasterprep
