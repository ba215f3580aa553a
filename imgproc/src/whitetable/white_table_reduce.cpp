// The white enhance setting: one reduction of the table when it is built.
#include <cmath>

#include "whitetable/white_table.h"

namespace rasterprep {

namespace {

// Columns at the top of the lightness range keep their values.
constexpr int kFirstKeptBreakpoint = 254;

// truncate(value x factor) in single precision, held within a byte. The
// factor is negative when enhance exceeds maxWhite / 25, above 1 for a
// negative enhance, and infinite or NaN for maxWhite 0; none of these may
// wrap the byte.
std::uint8_t Scale(std::uint8_t value, float factor) {
    const float product = static_cast<float>(value) * factor;
    if (!(product > 0.0f)) return 0;  // NaN, zero and negative
    if (product >= 255.0f) return 255;
    return static_cast<std::uint8_t>(product);
}

}  // namespace

std::int32_t YMReduceWhiteTable(YMWhiteTable* table, int enhance, int maxWhite) {
    if (!IsUsableWhiteTable(table)) return kErrWhiteTableMissing;
    if (enhance == 0) return 0;
    // Worked out in double, then rounded once to single precision.
    const float factor = static_cast<float>(1.0 - static_cast<double>(enhance) * 25.0 /
                                                      static_cast<double>(maxWhite));
    const int columns =
        table->columns < kWhiteTableMaxColumns ? table->columns : kWhiteTableMaxColumns;
    for (int i = 0; i < columns; ++i) {
        const std::size_t column = static_cast<std::size_t>(i);
        if (table->rows[kWhiteRowBreakpoint][column] >= kFirstKeptBreakpoint) continue;
        for (int r = kWhiteRowGrey; r < kWhiteTableRows; ++r) {
            std::uint8_t& value = table->rows[static_cast<std::size_t>(r)][column];
            value = Scale(value, factor);
        }
    }
    return 0;
}

}  // namespace rasterprep
