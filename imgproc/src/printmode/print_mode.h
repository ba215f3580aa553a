// The print mode lookup: how a page is split into graphics blocks, and the
// white limits rescaled to the chosen mode's white capacity.
#pragma once

#include <array>
#include <cstdint>

#include "imgproc/rasterprep.h"
#include "imgproc/rasterprep_codes.h"
#include "printmode/block_desc.h"

namespace rasterprep {

// A page holds at most four graphics blocks: four encoders, and block streams
// 1-4 beside the spool stream.
inline constexpr int kMaxGraphicsBlocks = 4;

struct PrintModeResult {
    std::int32_t blockCount = 0;
    std::array<YMBlockDesc, kMaxGraphicsBlocks> blocks{};
    std::uint8_t layerCount = 0;
};

// Chooses the print mode of the page from the white, pause and resolution
// settings and the requested maximum white. On success returns 0, fills `out`
// and writes whiteScale, minWhiteScale, whiteLevels and whiteCapacity of
// print.white and rescales its chokeWhite. When no mode fits, or the mode
// would need more than kMaxGraphicsBlocks blocks, returns kErrNoPrintMode and
// changes neither `print` nor `out`.
std::int32_t YMSelectPrintMode(YMPrintParam& print, const YMJobParam& job,
                               PrintModeResult& out);

}  // namespace rasterprep
