// Seam: the page preview, a thumbnail of the page sampled from the bands.
#pragma once

#include <cstdint>
#include <vector>

namespace rasterprep {

class Preview {
public:
    virtual ~Preview() = default;

    // Samples `lineCount` band lines; line i is page line firstLine + i.
    // `mask` (one byte per pixel) and `special` (two bytes per pixel) may be
    // null.
    virtual std::int32_t Accumulate(const std::uint8_t* rgb, const std::uint8_t* mask,
                                    const std::uint8_t* special, std::int32_t firstLine,
                                    std::int32_t lineCount) = 0;

    // Renders the preview once and encodes it as a PNG file. On failure
    // returns a negative code and leaves `png` empty.
    virtual std::int32_t EncodePng(std::vector<std::uint8_t>& png) = 0;
};

}  // namespace rasterprep
