/*
 * Maps a record channel to its plane type in a block: colour channels take their own index when
 * the block has colour, and a white code names a channel only when it lands past the colour
 * channels and inside the record.
 */
#include "encoder/plane_types.h"

namespace rasterprep {

namespace {

// The channel that carries white code `code`, or -1 when the record has none.
std::int32_t WhiteChannel(std::int32_t code, std::int32_t colourChannels, std::int32_t planes) {
    if (code < 0) return -1;
    // Example: code 7 with 4 colour channels gives channel 5.
    const std::int32_t channel = colourChannels + code - kWhitePlaneType;
    return (channel >= colourChannels && channel < planes) ? channel : -1;
}

}  // namespace

std::int32_t PlaneTypeOfChannel(const YMBlockDesc& block, std::int32_t channel,
                                std::int32_t colourChannels, std::int32_t planes) {
    if (channel < 0 || channel >= planes) return kNoPlane;
    if (channel < colourChannels) return block.colorPresent != 0 ? channel : kNoPlane;
    if (channel == WhiteChannel(block.whiteCodeA, colourChannels, planes)) return block.whiteCodeA;
    if (channel == WhiteChannel(block.whiteCodeB, colourChannels, planes)) return block.whiteCodeB;
    return kNoPlane;
}

}  // namespace rasterprep
