// The choice of raw, PackBits or deflate data for one raster line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "encoder/line_deflate.h"

namespace rasterprep {

class LineCompressor {
public:
    // `compression`: 0 raw, 1 PackBits, anything else deflate. `limit`: the
    // percentage of the raw length a PackBits line must stay below. Room for
    // lines of up to `lineBytes` is made here, once. Throws std::bad_alloc.
    LineCompressor(std::int32_t compression, std::int32_t limit, std::size_t lineBytes);

    std::int32_t compression() const { return compression_; }

    // The packed form of `data` when it is accepted, else nothing (the line
    // goes raw). Always nothing with compression 0. The bytes live until the
    // next call.
    //   PackBits: accepted when packed + 1 < length x limit / 100 (integer
    //             division), and only when the encoder did not give up.
    //   deflate:  accepted whenever the stream ends within the line's length.
    std::optional<std::span<const std::uint8_t>> Compress(std::span<const std::uint8_t> data);

private:
    std::int32_t compression_;
    std::int32_t limit_;
    std::vector<std::uint8_t> packBuffer_;        // line bytes + 1
    std::unique_ptr<LineDeflater> deflater_;      // only for deflate
};

}  // namespace rasterprep
