// The pass that folds an adjustment into the lookup table's grid: every grid
// point takes the table's own value at adjusted coordinates.
#pragma once

#include <cstdint>
#include <functional>

namespace rasterprep {

// The input byte that grid point k (0..16) of an axis stands for: 16 k, and
// 255 for the last point.
constexpr int GridCoordinate(int k) { return k < 16 ? 16 * k : 255; }

// The new coordinates (bytes, red first) of the grid point whose indexes are
// kR, kG, kB.
using GridCoordinates = std::function<void(int kR, int kG, int kB, std::uint8_t rgb[3])>;

// Visits the grid in file order (red slowest, blue fastest), interpolates the
// grid as it was before the pass at each point's new coordinates, and then
// replaces the n x 4913 values with the results. Nothing happens for a null
// grid or n outside 1..7; a failed allocation of the scratch copy throws
// std::bad_alloc with the grid unchanged.
void RunGridPass(std::uint16_t* grid, int n, const GridCoordinates& coordinates);

}  // namespace rasterprep
