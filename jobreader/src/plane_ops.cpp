/*
 * Helpers that rearrange a block's planes in place and scale its white plane. A PlaneView is a
 * flat row-major span of rows × width entries, each of entrySize values. The anonymous-namespace
 * helpers address and move whole rows. SpreadToFullResolution chooses a row mapping for each dpi
 * pair. The white functions clamp every value to kFull.
 */
#include "plane_ops.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace ympreader {
namespace {

// Upper limit of a white value; ApplyWhiteMode and ScaleWhite clamp to it.
constexpr std::uint16_t kFull = 16384;

// Indexed by passIndex in WhiteScaleFactor; an index outside 0..12 applies no multiplier.
constexpr std::array<double, 13> kPassMultiplier = {1,    1,    1,    1,    1,   1,  1,
                                                    1,    1.25, 1.5,  1.75, 1.25, 1.5};
// Indexed by gainIndex; index 0 and indices past 13 apply no gain.
constexpr std::array<double, 14> kWhiteGain = {1,    1, 1.25, 1.375, 1.5,  1.125, 1,
                                               1.5,  2, 0.25, 0.75,  0.5,  1.25,  1.75};

// Values per row: width entries times entrySize.
std::size_t RowValues(const PlaneView& p) {
    return static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.entrySize);
}

std::uint16_t* Row(const PlaneView& p, int r) {
    return p.values.data() + static_cast<std::size_t>(r) * RowValues(p);
}

// Out-of-range rows and self-copies are ignored. This lets the spreading loops write targets that
// fall below row 0.
void CopyRow(const PlaneView& p, int from, int to) {
    if (from == to || to < 0 || to >= p.rows || from < 0 || from >= p.rows) return;
    std::memcpy(Row(p, to), Row(p, from), RowValues(p) * sizeof(std::uint16_t));
}

// Source row `from` widened into row `to` (entry j to 2j and 2j + 1).
void WidenRowInto(const PlaneView& p, int from, int to) {
    if (to < 0 || to >= p.rows || from < 0 || from >= p.rows) return;
    const std::uint16_t* src = Row(p, from);
    std::uint16_t* dst = Row(p, to);
    const std::size_t e = static_cast<std::size_t>(p.entrySize);
    // Runs from the top entry down so that, when from equals to, each source entry j is read
    // before its slots 2j and 2j+1 overwrite it. Only the first width/2 entries are read.
    for (int j = p.width / 2 - 1; j >= 0; --j) {
        const std::uint16_t* s = src + static_cast<std::size_t>(j) * e;
        std::memmove(dst + static_cast<std::size_t>(2 * j) * e, s, e * sizeof(std::uint16_t));
        std::memmove(dst + static_cast<std::size_t>(2 * j + 1) * e, s, e * sizeof(std::uint16_t));
    }
}

}  // namespace

void SpreadToFullResolution(const PlaneView& p, int xDpi, int yDpi, bool white) {
    const int r = p.rows;
    if (p.values.empty() || r <= 0) return;
    if (xDpi == 600 && yDpi == 600) {
        // For odd r, row 0 stays as it is. For example, with r = 5, source rows 3 and 4 become
        // rows 1–2 and 3–4.
        const int r0 = r - 2 * (r / 2);
        // Ascending order is safe because each target stays below every later source row.
        for (int m = 0; m < r / 2; ++m) {
            const int src = r - r / 2 + m;
            WidenRowInto(p, src, r0 + 2 * m);
            CopyRow(p, r0 + 2 * m, r0 + 2 * m + 1);
        }
    } else if (xDpi == 1200 && yDpi == 900) {
        // Every 3 source rows from the bottom fill 4 rows. Each step writes rows at or below its
        // source row, and later steps read higher rows. For r = 8, rows 0–7 end up holding sources
        // 2, 3, 4, 4, 5, 6, 7, 7.
        for (int k = r * 3 / 4 - 1; k >= 0; --k) {
            CopyRow(p, r - 1 - k, r - (4 * k / 3) - 2);
            CopyRow(p, r - 1 - k, r - (4 * k / 3) - 1);
        }
    } else if (xDpi == 1200 && yDpi == 600) {
        // The bottom half doubles. For r = 4, source 2 fills rows 0 and 1, and source 3 fills rows
        // 2 and 3.
        for (int k = r / 2 - 1; k >= 0; --k) {
            CopyRow(p, r - 1 - k, r - 2 * k - 2);
            CopyRow(p, r - 1 - k, r - 2 * k - 1);
        }
    } else if (xDpi == 1200 && yDpi == 300 && !white) {
        for (int k = r / 4 - 1; k >= 0; --k) {
            for (int d = 4; d >= 1; --d) CopyRow(p, r - 1 - k, r - 4 * k - d);
        }
    }
}

void ApplyWhiteMode(std::span<std::uint16_t> white, int whiteMode) {
    // Any other mode leaves the plane unchanged.
    if (whiteMode != 2 && whiteMode != 3) return;
    const unsigned scale = whiteMode == 2 ? 2 : 1;
    for (std::uint16_t& v : white) v = static_cast<std::uint16_t>(std::min<unsigned>(kFull, v * scale));
}

void WidenRows(const PlaneView& p, int first, int count) {
    const std::size_t e = static_cast<std::size_t>(p.entrySize);
    for (int row = p.rows - 1; row >= 0; --row) {
        std::uint16_t* values = Row(p, row);
        // Descending j reads entry j/2 before it is overwritten. Entry 0 keeps its value.
        for (int j = p.width - 1; j >= 1; --j) {
            for (int c = first; c < first + count; ++c) {
                values[static_cast<std::size_t>(j) * e + static_cast<std::size_t>(c)] =
                    values[static_cast<std::size_t>(j / 2) * e + static_cast<std::size_t>(c)];
            }
        }
    }
}

double WhiteScaleFactor(bool scaleFlag, int passCharacter, int passIndex, int gainIndex) {
    double factor = scaleFlag ? 20.0 / 19.0 : 1.0;
    if (passCharacter > 0 && passCharacter != '#' && passCharacter != ';' && passCharacter != '<' &&
        passIndex >= 0 && passIndex < static_cast<int>(kPassMultiplier.size())) {
        factor *= kPassMultiplier[static_cast<std::size_t>(passIndex)];
    }
    // gainIndex 0 is skipped, not looked up.
    if (gainIndex > 0 && gainIndex < static_cast<int>(kWhiteGain.size())) {
        factor *= kWhiteGain[static_cast<std::size_t>(gainIndex)];
    }
    return factor;
}

void ScaleWhite(std::span<std::uint16_t> white, double factor) {
    for (std::uint16_t& v : white) {
        const double scaled = v * factor;
        // The result is truncated toward zero. For example, 1000 × 1.5 gives 1500, and anything at
        // or past 16384 becomes 16384.
        v = scaled >= kFull ? kFull : static_cast<std::uint16_t>(scaled);
    }
}

}  // namespace ympreader
