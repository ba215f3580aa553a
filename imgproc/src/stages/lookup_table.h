// Seam: the 3D lookup table of the colour separation, read-only once built.
#pragma once

#include <cstdint>

#include "imgproc/rasterprep.h"

namespace rasterprep {

struct LookupTableConfig {
    const YMPrintParam* print = nullptr;
    const YMJobParam* job = nullptr;
    std::int32_t planes = 0;
};

class LookupTable {
public:
    virtual ~LookupTable() = default;
    virtual std::int32_t Release() = 0;
};

}  // namespace rasterprep
