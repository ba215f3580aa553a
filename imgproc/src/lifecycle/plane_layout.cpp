#include "lifecycle/plane_layout.h"

#include "records/ink_kinds.h"

namespace rasterprep {

std::int32_t ChannelCount(std::int32_t extraInk) { return HasExtraChannels(extraInk) ? 6 : 4; }

std::int32_t PlaneCount(std::int32_t extraInk, std::int32_t whiteUsed) {
    return ChannelCount(extraInk) + (whiteUsed != 0 ? 1 : 0);
}

std::int32_t PlaneLineBytes(std::int32_t width, std::int32_t halftoneType, std::int32_t xMode) {
    // In 64 bits: width + 7 must not wrap for the widest band. The result
    // stays below 2^30 for any int32 width.
    std::int64_t bytes = (static_cast<std::int64_t>(width) + 7) / 8;
    if (halftoneType == 3 || halftoneType == 4 || halftoneType == 5) bytes *= 2;
    if (xMode == 3) bytes *= 2;
    return static_cast<std::int32_t>(bytes);
}

std::int32_t SlotFactor(std::int32_t yMode) {
    if (yMode == 0) return 2;
    if (yMode == 4) return 3;
    return 4;
}

}  // namespace rasterprep
