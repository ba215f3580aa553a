// Records inside a graphics block: compress, LF, the raster command's
// header and the graphics end command.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "joblang/joblang.h"

namespace rasterprep {

// The three fixed compress records of modes 0 (raw), 1 (PackBits) and 2
// (deflate); null for a mode outside 0-2, which has no record.
const std::array<std::uint8_t, joblang::kCompressRecordSize>* CompressRecord(std::int32_t mode);

// LF: the line number of the raster commands that follow (low 16 bits).
std::array<std::uint8_t, joblang::kLineFeedRecordSize> BuildLineFeedRecord(std::int32_t line);

// Header of a raster command: the frame with length data + 4, then the BE16
// dot counts cut at the start and the end of the line. The line data follows
// in a second write. `dataBytes` must be at most joblang::kRasterDataMax.
std::array<std::uint8_t, joblang::kRasterHeaderSize> BuildRasterHeader(
    std::uint8_t code, std::size_t dataBytes, std::uint32_t leadingDots,
    std::uint32_t trailingDots);

// Graphics end: the block's first line at 2-3.
std::array<std::uint8_t, joblang::kGraphicsEndRecordSize> BuildGraphicsEndRecord(
    std::int32_t firstLine);

}  // namespace rasterprep
