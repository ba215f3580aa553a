// Seam: the 3D lookup table of the colour separation, read-only once built.
#pragma once

#include <cstdint>

#include "imgproc/rasterprep.h"

namespace rasterprep {

// The open table of the production lookup stage.
struct YMColorLutHandle;

struct LookupTableConfig {
    const YMPrintParam* print = nullptr;
    const YMJobParam* job = nullptr;
    std::int32_t planes = 0;
};

class LookupTable {
public:
    virtual ~LookupTable() = default;
    virtual std::int32_t Release() = 0;

    // The open table the production converter separates through; null for a
    // table that has none (a stand-in, or a released table), which that
    // converter answers with its missing-table code.
    virtual const YMColorLutHandle* Handle() const { return nullptr; }
};

}  // namespace rasterprep
