/*
 * Keeps the band buffers sized for the tallest band so far. Reserve wraps Grow and turns an
 * allocation or size failure into kErrOutOfMemory after Clear. Grow replaces everything for a
 * taller band, then fills in what is absent or too small.
 */
#include "lifecycle/band_buffers.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

std::int32_t BandBuffers::Reserve(const BandNeeds& needs, const LineSetMaker& makeLineSet) {
    try {
        Grow(needs, makeLineSet);
        return 0;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    Clear();
    return kErrOutOfMemory;
}

void BandBuffers::Grow(const BandNeeds& needs, const LineSetMaker& makeLineSet) {
    // Checked before the record count is narrowed to int32 when the set is made.
    if (needs.halftonedLines > std::numeric_limits<std::int32_t>::max()) {
        throw std::length_error("band: halftoned set too tall");
    }
    if (needs.height > height_) {
        Clear();
        height_ = needs.height;
    }
    // Sized by the kept height, not the band's, so a shorter band reuses the taller buffers.
    const auto pixels = static_cast<std::size_t>(needs.width) * static_cast<std::size_t>(height_);
    if (needs.mask && mask_.size() < pixels) mask_.assign(pixels, 0);
    if (needs.rgb && rgb_.size() < pixels * 3) rgb_.assign(pixels * 3, 0);

    const LineSetShape wide{height_, needs.width, needs.planes, needs.channels, true};
    if (!separated_) separated_ = makeLineSet(wide);
    if (!choked_) choked_ = makeLineSet(wide);
    if (!halftoned_ || halftoned_->size() < needs.halftonedLines) {
        // The old set is freed before the larger one is made.
        halftoned_.reset();
        halftoned_ = makeLineSet({static_cast<std::int32_t>(needs.halftonedLines),
                                  needs.planeLineBytes, needs.planes, needs.channels, false});
    }
    // A maker that returns null counts as an allocation failure, which Reserve turns into a full
    // Clear.
    if (!separated_ || !choked_ || !halftoned_) throw std::bad_alloc();
}

void BandBuffers::Clear() {
    height_ = 0;
    rgb_ = {};
    mask_ = {};
    separated_.reset();
    choked_.reset();
    halftoned_.reset();
}

}  // namespace rasterprep
