/*
 * Builds a filled ellipse mask of radii rx and ry, one byte per cell in rows padded to a multiple
 * of eight, then answers queries from it. Contains maps offsets from the centre into the mask and
 * gives false outside the bounding box; HalfWidth, CellCount and the two cell lists all read
 * through it or the mask.
 */
#include "choke/cut_white_ellipse.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace rasterprep {

namespace {

// The inequality in 64 bits: rx^2 ry^2 overflows 32 bits from radii of
// about 215 on.
bool Inside(std::int64_t dx, std::int64_t dy, std::int64_t rx, std::int64_t ry) {
    // Boundary points count as inside: with rx 2 and ry 1, (2,0) gives 4 <= 4 and is in, while
    // (1,1) gives 5 > 4 and is out.
    return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

}  // namespace

CutWhiteEllipse::CutWhiteEllipse(std::int32_t rxIn, std::int32_t ryIn)
    : rx(std::max(rxIn, 0)), ry(std::max(ryIn, 0)) {
    const std::int64_t w = 2 * std::int64_t{rx} + 1;
    const std::int64_t h = 2 * std::int64_t{ry} + 1;
    // The stride rounds the width up to a multiple of 8, so radius 2 gives width 5 and stride 8.
    const std::int64_t s = (w + 7) / 8 * 8;
    // The mask must fit an int32 stride and a reasonable allocation.
    if (s > INT32_MAX || h > INT32_MAX || s * h > (std::int64_t{1} << 31)) throw std::bad_alloc();
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    stride = static_cast<std::int32_t>(s);
    mask.assign(static_cast<std::size_t>(s * h), 0);
    for (std::int32_t dy = -ry; dy <= ry; ++dy) {
        std::uint8_t* row = mask.data() + static_cast<std::size_t>(dy + ry) * static_cast<std::size_t>(stride);
        for (std::int32_t dx = -rx; dx <= rx; ++dx) {
            row[dx + rx] = Inside(dx, dy, rx, ry) ? 1 : 0;
        }
    }
}

bool CutWhiteEllipse::Contains(std::int32_t dx, std::int32_t dy) const {
    if (dx < -rx || dx > rx || dy < -ry || dy > ry) return false;
    return mask[static_cast<std::size_t>(dy + ry) * static_cast<std::size_t>(stride) +
                static_cast<std::size_t>(dx + rx)] != 0;
}

std::int32_t CutWhiteEllipse::HalfWidth(std::int32_t dy) const {
    std::int32_t h = 0;
    while (h < rx && Contains(h + 1, dy)) ++h;
    return h;
}

std::int64_t CutWhiteEllipse::CellCount() const {
    std::int64_t n = 0;
    for (std::uint8_t cell : mask) n += cell;
    return n;
}

std::vector<CellOffset> EllipseCells(const CutWhiteEllipse& e) {
    std::vector<CellOffset> cells;
    cells.reserve(static_cast<std::size_t>(e.CellCount()));
    for (std::int32_t dy = -e.ry; dy <= e.ry; ++dy) {
        for (std::int32_t dx = -e.rx; dx <= e.rx; ++dx) {
            // The centre itself is left out; offsets come row by row, left to right.
            if ((dx != 0 || dy != 0) && e.Contains(dx, dy)) cells.push_back({dx, dy});
        }
    }
    return cells;
}

std::vector<CellOffset> RightEdgeCells(const CutWhiteEllipse& e) {
    std::vector<CellOffset> cells;
    cells.reserve(static_cast<std::size_t>(e.height));
    for (std::int32_t dy = -e.ry; dy <= e.ry; ++dy) {
        for (std::int32_t dx = -e.rx; dx <= e.rx; ++dx) {
            if (dx == 0 && dy == 0) continue;
            // Contains() is false beyond rx, so the last column always ends a row.
            if (e.Contains(dx, dy) && !e.Contains(dx + 1, dy)) cells.push_back({dx, dy});
        }
    }
    return cells;
}

}  // namespace rasterprep
