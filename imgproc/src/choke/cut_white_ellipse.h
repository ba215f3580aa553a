// The structuring elements of the white choke: an ellipse of cells around a
// pixel, as a mask and as lists of (dx, dy) offsets.
#pragma once

#include <cstdint>
#include <vector>

namespace rasterprep {

// The cells (dx, dy), -rx <= dx <= rx and -ry <= dy <= ry, with
// dx^2 ry^2 + dy^2 rx^2 <= rx^2 ry^2. With rx = 0 the ellipse is the
// vertical segment dx = 0, with ry = 0 the horizontal segment dy = 0.
// Every row dy is one interval -halfWidth(dy) .. halfWidth(dy) around dx = 0,
// which the choke uses to test a row of cells in one step.
struct CutWhiteEllipse {
    std::int32_t rx = 0;
    std::int32_t width = 1;   // 2 rx + 1
    std::int32_t ry = 0;
    std::int32_t height = 1;  // 2 ry + 1
    std::int32_t stride = 8;  // width rounded up to a multiple of 8
    std::vector<std::uint8_t> mask;  // height rows of `stride` bytes, 1 inside

    // Radii below 0 count as 0. Throws std::bad_alloc for radii too large
    // to hold.
    CutWhiteEllipse(std::int32_t rx, std::int32_t ry);

    bool Contains(std::int32_t dx, std::int32_t dy) const;
    // The largest dx of row dy (the row always holds dx = 0).
    std::int32_t HalfWidth(std::int32_t dy) const;
    // Cells inside, the centre included.
    std::int64_t CellCount() const;
};

struct CellOffset {
    std::int32_t dx;
    std::int32_t dy;

    bool operator==(const CellOffset&) const = default;
};

// Every cell but the centre, in row order (dy, then dx, ascending).
std::vector<CellOffset> EllipseCells(const CutWhiteEllipse& ellipse);

// The right-edge cells, in row order, without the centre: cells whose right
// neighbour (dx + 1, dy) is outside the ellipse or beyond rx. They are the
// cells a pixel's ellipse has that its left neighbour's has not.
std::vector<CellOffset> RightEdgeCells(const CutWhiteEllipse& ellipse);

}  // namespace rasterprep
