// The graphics start command's payload: how one graphics block is printed.
#pragma once

#include <array>
#include <cstdint>

#include "joblang/joblang.h"
#include "imgproc/rasterprep.h"
#include "printmode/block_desc.h"

namespace rasterprep {

using GraphicsStartPayload = std::array<std::uint8_t, joblang::kGraphicsStartPayload>;

// Whether the payload of this block depends on bit 2 of the tools key's
// "SetupMode": a high-quality block of pass variant 0 in the normal form.
bool GraphicsStartReadsSetupMode(const YMBlockDesc& block, const YMJobParam& job,
                                 const YMPrintParam& print);

// `blockIndex`: the block's place on the page, 0 for the first block (the
// two-layer white pause goes only on later blocks). `setupModeBit2`: bit 2 of
// "SetupMode", read only when GraphicsStartReadsSetupMode says so.
GraphicsStartPayload BuildGraphicsStartPayload(const YMBlockDesc& block, const YMJobParam& job,
                                               const YMPrintParam& print, int blockIndex,
                                               bool setupModeBit2);

}  // namespace rasterprep
