/*
 * Builds a line set from three pieces: one block of samples, one array of plane-line pointers into
 * that block, and one record per line pointing at its own run of those pointers. Only the 8-bit or
 * the 16-bit storage is filled, chosen by shape.wide; the other stays empty. The plane accessors
 * return spans checked against the record, and release and clear report a missing set with a code.
 */
#include "lines/line_set.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

std::size_t Dimension(std::int32_t value) {
    // A negative int32 cast to size_t would become huge, so it is rejected before the conversion.
    if (value < 0) throw std::length_error("line set: negative dimension");
    return static_cast<std::size_t>(value);
}

bool HasPlane(const LineRecord& record, std::int32_t plane) {
    return plane >= 0 && plane < record.planes && record.samples > 0;
}

}  // namespace

LineSet::LineSet(const LineSetShape& shape) : shape_(shape) {
    const std::size_t lines = Dimension(shape.lines);
    const std::size_t planes = Dimension(shape.planes);
    const std::size_t samples = Dimension(shape.samples);
    const std::size_t planeLines = lines * planes;

    records_.resize(lines);
    if (shape.wide) {
        samples16_.resize(planeLines * samples);
        planes16_.resize(planeLines);
        // The vectors are never resized after this point, so these pointers stay valid for the
        // set's lifetime.
        for (std::size_t p = 0; p < planeLines; ++p) planes16_[p] = samples16_.data() + p * samples;
    } else {
        samples8_.resize(planeLines * samples);
        planes8_.resize(planeLines);
        for (std::size_t p = 0; p < planeLines; ++p) planes8_[p] = samples8_.data() + p * samples;
    }
    for (std::size_t i = 0; i < lines; ++i) {
        LineRecord& record = records_[i];
        record.planes = shape.planes;
        record.channels = shape.channels;
        record.samples = shape.samples;
        record.blank = 0;
        record.leadIn = 0;
        record.wide = shape.wide ? 1 : 0;
        // Each record gets its own `planes` consecutive pointers, and the pointer of the unused
        // width is null.
        record.lines8 = shape.wide ? nullptr : planes8_.data() + i * planes;
        record.lines16 = shape.wide ? planes16_.data() + i * planes : nullptr;
    }
}

void LineSet::Clear() {
    // Both arrays are filled, but one of them is always empty, so only the width in use is
    // actually zeroed.
    std::fill(samples8_.begin(), samples8_.end(), std::uint8_t{0});
    std::fill(samples16_.begin(), samples16_.end(), std::uint16_t{0});
    for (LineRecord& record : records_) {
        record.blank = 0;
        record.leadIn = 0;
    }
}

std::span<std::uint16_t> Plane16(const LineRecord& record, std::int32_t plane) {
    // A null lines16 means an 8-bit record. HasPlane also rejects a zero sample count, so either
    // case gives an empty span.
    if (record.lines16 == nullptr || !HasPlane(record, plane)) return {};
    return {record.lines16[plane], static_cast<std::size_t>(record.samples)};
}

std::span<std::uint8_t> Plane8(const LineRecord& record, std::int32_t plane) {
    if (record.lines8 == nullptr || !HasPlane(record, plane)) return {};
    return {record.lines8[plane], static_cast<std::size_t>(record.samples)};
}

std::int32_t ReleaseLineSet(std::unique_ptr<LineSet>& set) {
    if (!set) return kErrLineReleaseMissing;
    // reset leaves the pointer null, so a second release returns the missing-set code.
    set.reset();
    return 0;
}

std::int32_t ClearLineSet(LineSet* set) {
    if (set == nullptr) return kErrLineClearMissing;
    set->Clear();
    return 0;
}

}  // namespace rasterprep
