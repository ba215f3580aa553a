// Decoding of a raster command's data into the line buffer: raw, PackBits
// and zlib (one stream per command). The other modes are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "parse_error.h"
#include "stream_buffer.h"

namespace ympreader {

struct DecodeResult {
    std::optional<ParseError> error;
    std::size_t end = 0;  // line index after the last decoded byte
};

// Decodes `count` data bytes at line index `first` of `line` by `mode`
// (0 raw, 1 PackBits, 2 zlib; any other mode is skipped and decodes nothing).
DecodeResult DecodeRaster(StreamBuffer& in, std::uint64_t count, int mode, std::size_t first,
                          std::span<std::uint8_t> line);

}  // namespace ympreader
