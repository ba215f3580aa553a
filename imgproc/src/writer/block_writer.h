// Writing the records inside a graphics block on its stream: the compress,
// LF and raster commands, each counted, and the stream's block counters kept.
// A null stream is a missing one; each writer answers it with its own code.
#pragma once

#include <cstdint>
#include <span>

#include "writer/job_stream.h"

namespace rasterprep {

// The compress command of `mode` (0 raw, 1 PackBits, 2 deflate): 0, -402 no
// stream, -460 a mode outside 0-2 (nothing written), -429 / -428 refused
// (mode 0 / modes 1 and 2), or the count's code.
std::int32_t YMWriteCompressCommand(YMJobStream* s, std::int32_t mode);

// The LF command of `line`. While the block's first line is pending it
// becomes `line`; the block's LF count grows. 0, -439 no stream, -243 a
// line outside 0-65535, which the command cannot name (nothing written),
// -440 refused, or the count's code.
std::int32_t YMWriteLineFeedCommand(YMJobStream* s, std::int32_t line);

// A raster command: header (with the dot counts cut at both ends) unpadded,
// then the data padded. Ends the block's pending first line. 0, -408 no
// stream, -410 refused or data longer than 65531 bytes (nothing written),
// or the count's code.
std::int32_t YMWriteRasterCommand(YMJobStream* s, std::uint8_t code,
                                  std::span<const std::uint8_t> data, std::uint32_t leadingDots,
                                  std::uint32_t trailingDots);

}  // namespace rasterprep
