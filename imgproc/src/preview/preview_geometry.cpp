/*
 * Derives a preview's sizes from the platen size. An exact match in the size table gives the
 * thumbnail size and cell density, and any other platen uses a fallback row. The grid size, the
 * platen units per cell and the sampling step then follow from the density.
 */
#include "preview/preview_geometry.h"

#include <array>

namespace rasterprep {

namespace {

constexpr std::int64_t kUnitsPerInch = 600;

struct SizeRow {
    std::int32_t platenWidth;
    std::int32_t platenHeight;
    std::int32_t thumbWidth;
    std::int32_t thumbHeight;
    std::int32_t cellsPerInch;
};

// Rows are matched only on exact width and height. For example, 4200 x 4800 units at 40 cells per
// inch gives a grid of 280 x 320 cells.
constexpr std::array<SizeRow, 7> kSizes = {{
    {4200, 4800, 138, 157, 40},
    {6000, 7200, 136, 163, 25},
    {8400, 9600, 138, 159, 20},
    {9600, 10800, 138, 155, 15},
    {9600, 12600, 120, 158, 15},
    {10800, 13200, 133, 163, 15},
    {14400, 14400, 138, 138, 15},
}};

constexpr SizeRow kOtherPlaten = {0, 0, 138, 163, 8};

// The largest of 4, 3, 2 whose square divides the platen units per cell,
// else 1, so that every cell gets a whole number of samples.
std::int32_t SamplingStep(std::int64_t unitsPerCell) {
    if (unitsPerCell % 16 == 0) return 4;
    if (unitsPerCell % 9 == 0) return 3;
    if (unitsPerCell % 4 == 0) return 2;
    return 1;
}

}  // namespace

PreviewGeometry PreviewGeometryFor(std::int32_t platenWidth, std::int32_t platenHeight) {
    SizeRow size = kOtherPlaten;
    for (const SizeRow& row : kSizes) {
        if (row.platenWidth == platenWidth && row.platenHeight == platenHeight) {
            size = row;
            break;
        }
    }
    PreviewGeometry g;
    g.thumbWidth = size.thumbWidth;
    g.thumbHeight = size.thumbHeight;
    const std::int64_t gridWidth = std::int64_t{platenWidth} * size.cellsPerInch / kUnitsPerInch;
    const std::int64_t gridHeight = std::int64_t{platenHeight} * size.cellsPerInch / kUnitsPerInch;
    // A platen smaller than one cell on either side keeps the grid at 0, step 1 and 0 samples per
    // cell.
    if (gridWidth <= 0 || gridHeight <= 0) return g;

    g.gridWidth = static_cast<std::int32_t>(gridWidth);
    g.gridHeight = static_cast<std::int32_t>(gridHeight);
    // For 4200 x 4800, this is 20160000 / 89600 = 225 units per cell. 9 divides 225 but 16 does
    // not, so the step is 3 and each cell gets 225 / 9 = 25 samples.
    const std::int64_t unitsPerCell =
        std::int64_t{platenWidth} * platenHeight / (gridWidth * gridHeight);
    g.step = SamplingStep(unitsPerCell);
    g.samplesPerCell = static_cast<std::int32_t>(unitsPerCell / (std::int64_t{g.step} * g.step));
    return g;
}

}  // namespace rasterprep
