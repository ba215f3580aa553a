// The buffers a band passes through: its RGB bytes and mask (when the band
// form needs them) and the separated, choked and halftoned line sets. They
// are made for the tallest band so far and reused by every band that fits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lines/line_set.h"

namespace rasterprep {

using LineSetMaker = std::function<std::unique_ptr<LineSet>(const LineSetShape&)>;

// What one band needs.
struct BandNeeds {
    std::int32_t height = 0;
    std::int32_t width = 0;            // pixels per band line
    std::int32_t planes = 0;
    std::int32_t channels = 0;
    std::int32_t planeLineBytes = 0;
    std::int64_t halftonedLines = 0;   // records of the halftoned set
    bool rgb = false;                  // RGBA forms: the band's RGB bytes
    bool mask = false;                 // transfer mask or alpha
};

class BandBuffers {
public:
    // Makes sure every buffer the band needs is there and large enough. A
    // band taller than the buffers replaces them all; a band that fits
    // allocates only a buffer its form needs and the earlier bands did not.
    // Returns 0, or kErrOutOfMemory with every buffer released.
    std::int32_t Reserve(const BandNeeds& needs, const LineSetMaker& makeLineSet);

    // Releases everything; the height goes back to 0.
    void Clear();

    std::int32_t height() const { return height_; }
    std::uint8_t* rgb() { return rgb_.data(); }
    std::uint8_t* mask() { return mask_.data(); }
    LineSet& separated() { return *separated_; }
    LineSet& choked() { return *choked_; }
    LineSet& halftoned() { return *halftoned_; }
    const LineSet* halftonedOrNull() const { return halftoned_.get(); }

private:
    void Grow(const BandNeeds& needs, const LineSetMaker& makeLineSet);

    std::int32_t height_ = 0;
    std::vector<std::uint8_t> rgb_;
    std::vector<std::uint8_t> mask_;
    std::unique_ptr<LineSet> separated_;
    std::unique_ptr<LineSet> choked_;
    std::unique_ptr<LineSet> halftoned_;
};

}  // namespace rasterprep
