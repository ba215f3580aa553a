// One-shot deflate of a raster line in zlib format, with the output space
// limited to the line's own length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <zlib.h>

namespace rasterprep {

// Library default level (-1), method 8 (deflated), window bits 15 (zlib
// format), memory level 8, default strategy. The state is made once and
// reset for every line, which gives the bytes of a fresh set-up without
// allocating per line.
class LineDeflater {
public:
    // Throws std::bad_alloc when zlib cannot have its state.
    LineDeflater();
    ~LineDeflater();
    LineDeflater(const LineDeflater&) = delete;
    LineDeflater& operator=(const LineDeflater&) = delete;

    // Deflates `in` into `out` (which holds in.size() bytes at least) and
    // returns the compressed length, or nothing when the stream does not end
    // within in.size() bytes.
    std::optional<std::size_t> Deflate(std::span<const std::uint8_t> in, std::uint8_t* out);

private:
    z_stream zs_{};
};

}  // namespace rasterprep
