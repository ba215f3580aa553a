// Decodes the data of a raster command in its compression mode, to see that
// it is whole: raw data always is; PackBits runs must end inside the data;
// a zlib stream must carry its header and checksum and end with the data.
// Nothing decoded is kept.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "joblang/joblang.h"

namespace jobdump {

class RasterDataCheck {
public:
    RasterDataCheck();
    ~RasterDataCheck();
    RasterDataCheck(const RasterDataCheck&) = delete;
    RasterDataCheck& operator=(const RasterDataCheck&) = delete;

    // "" when `data` decodes in `mode` to at most joblang::kRasterLineBytesMax
    // bytes, else what is wrong with it.
    std::string Fault(std::span<const std::uint8_t> data, joblang::Compression mode);

private:
    std::string InflateFault(std::span<const std::uint8_t> data);

    z_stream zlib_{};
    bool zlibReady_ = false;
    // One byte more than a line holds, so that a longer line shows.
    std::vector<std::uint8_t> line_;
};

}  // namespace jobdump
