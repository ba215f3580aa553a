// Line sets: the lines of one band as they pass from one stage of the band
// pipeline to the next. 16-bit sets carry ink levels (0 to 0xFF00) before
// halftoning, 8-bit sets carry dot lines after it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rasterprep {

// One line of a set: every plane line of that line. Field order is the one
// every stage expects; the plane lines are reached through `lines8` (8-bit
// sets) or `lines16` (16-bit sets), the other pointer being null.
struct LineRecord {
    std::int32_t planes;      // plane lines of the record (the page's plane count)
    std::int32_t channels;    // the page's colour channel count, 4 or 6
    std::int32_t samples;     // pixels (16-bit sets) or bytes (8-bit sets) per plane line
    std::int32_t blank;       // 1: an empty input line; it still counts as a line
    std::int32_t leadIn;      // 1: no line at all here yet; the output skips it
    std::int32_t wide;        // 1: 16-bit samples, 0: 8-bit samples
    std::uint8_t** lines8;    // `planes` pointers to `samples` bytes, or null
    std::uint16_t** lines16;  // `planes` pointers to `samples` values, or null
};

struct LineSetShape {
    std::int32_t lines = 0;
    std::int32_t samples = 0;
    std::int32_t planes = 0;
    std::int32_t channels = 0;
    bool wide = false;

    bool operator==(const LineSetShape&) const = default;
};

// A set of records of one shape, made in one piece and zeroed. Blank and
// lead-in flags start at 0. The plane lines stay where they are for the
// set's lifetime, so records may be handed around by pointer.
class LineSet {
public:
    // Throws std::bad_alloc when the memory cannot be had, and
    // std::length_error for a negative dimension.
    explicit LineSet(const LineSetShape& shape);

    LineSet(const LineSet&) = delete;
    LineSet& operator=(const LineSet&) = delete;

    const LineSetShape& shape() const { return shape_; }
    std::int32_t size() const { return shape_.lines; }
    LineRecord& operator[](std::int32_t i) { return records_[static_cast<std::size_t>(i)]; }
    const LineRecord& operator[](std::int32_t i) const {
        return records_[static_cast<std::size_t>(i)];
    }

    // Zeros every plane line and clears the blank and lead-in flags.
    void Clear();

private:
    LineSetShape shape_;
    std::vector<std::uint8_t> samples8_;
    std::vector<std::uint16_t> samples16_;
    std::vector<std::uint8_t*> planes8_;
    std::vector<std::uint16_t*> planes16_;
    std::vector<LineRecord> records_;
};

// Plane line `plane` of a record over its samples; empty when the record has
// no such plane in that sample width.
std::span<std::uint16_t> Plane16(const LineRecord& record, std::int32_t plane);
std::span<std::uint8_t> Plane8(const LineRecord& record, std::int32_t plane);

// Frees a set: 0, or -221 when there is none.
std::int32_t ReleaseLineSet(std::unique_ptr<LineSet>& set);

// Clears every line of a set: 0, or -226 when there is none.
std::int32_t ClearLineSet(LineSet* set);

}  // namespace rasterprep
