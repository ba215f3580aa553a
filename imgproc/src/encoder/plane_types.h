// Plane types of a graphics block and what they mean for a plane line: its
// raster code, its dots per byte and the bytes it holds.
//
// Plane types: 0-3 the colour channels of the line sets (black, yellow,
// cyan, magenta), 4-5 the special inks, 6-7 white, 8-9 the two outputs of
// the finishing-fluid plane.
#pragma once

#include <cstdint>

#include "lines/line_set.h"
#include "printmode/block_desc.h"

namespace rasterprep {

inline constexpr std::int32_t kNoPlane = -1;
inline constexpr std::int32_t kWhitePlaneType = 6;  // the white code of the print mode table
inline constexpr std::int32_t kFluidPlaneA = 8;
inline constexpr std::int32_t kFluidPlaneB = 9;

// Halftone types whose colour planes carry 2-bit dots (3, 4 and 5); with 5
// the white and fluid planes stay 1-bit and the white lines carry half the
// line bytes.
constexpr bool IsTwoBitHalftone(std::int32_t halftoneType) {
    return halftoneType == 3 || halftoneType == 4 || halftoneType == 5;
}
constexpr bool HalvesWhiteLines(std::int32_t halftoneType) { return halftoneType == 5; }

// 4 for 2-bit planes, 8 for 1-bit planes.
constexpr std::int32_t DotsPerByte(std::int32_t planeType, std::int32_t halftoneType) {
    const bool twoBit = halftoneType == 3 || halftoneType == 4 ||
                        (halftoneType == 5 && planeType >= 0 && planeType <= 5);
    return twoBit ? 4 : 8;
}

// The plane type channel `channel` of a line record has in `block`, or
// kNoPlane when the channel is not the block's. Channels below the record's
// colour channel count are colour channels of the same type; a white code c
// takes channel colourChannels + c - 6, when the record has it.
std::int32_t PlaneTypeOfChannel(const YMBlockDesc& block, std::int32_t channel,
                                std::int32_t colourChannels, std::int32_t planes);

// Bytes of channel `channel` in a record of `lineBytes` per plane line.
constexpr std::int32_t ChannelBytes(std::int32_t channel, std::int32_t colourChannels,
                                    std::int32_t lineBytes, std::int32_t halftoneType) {
    return (HalvesWhiteLines(halftoneType) && channel >= colourChannels) ? lineBytes / 2
                                                                         : lineBytes;
}

// Bytes of a plane line of type `planeType`: white lines are half as long
// with halftone type 5.
constexpr std::int32_t PlaneBytes(std::int32_t planeType, std::int32_t lineBytes,
                                  std::int32_t halftoneType) {
    return (HalvesWhiteLines(halftoneType) && (planeType == 6 || planeType == 7)) ? lineBytes / 2
                                                                                  : lineBytes;
}

}  // namespace rasterprep
