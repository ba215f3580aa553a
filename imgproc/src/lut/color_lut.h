// The 3D lookup table: a 17 x 17 x 17 grid over the RGB cube whose points hold
// the ink amounts (0 to 4080) of n channels, loaded once per job from a
// lookup-table file and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "imgproc/rasterprep.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

inline constexpr int kLutMaxChannels = 7;

// 256 entries on the quarter scale (value / 4 is the 8-bit result).
using ToneCurve = std::array<std::uint16_t, 256>;

struct YMColorLut {
    // n x 4913 values, red slowest, blue fastest, the n channels of a point
    // adjacent; every value within 0..4080.
    std::unique_ptr<std::uint16_t[]> grid;
    std::int32_t doubleSaturation = 0;  // white in use and blackOff set
    std::int32_t channels = 0;          // 1 to 7
    ToneCurve contrastCurve{};          // all zero unless a contrast level was folded in
    ToneCurve brightnessCurve{};        // all zero unless a brightness level was folded in
};

struct YMColorLutHandle {
    std::unique_ptr<YMColorLut> table;
    std::int32_t white = 0;      // copy of whiteUsed
    std::int32_t blackOnly = 0;  // 1 when inkSelect is 3
};

// The value an open returns on failure (all bits set).
YMColorLutHandle* InvalidLutHandle();
// Neither null nor the failure value.
bool IsUsableLutHandle(const YMColorLutHandle* handle);
// Neither null nor all bits set, and holding its grid.
bool IsUsableLut(const YMColorLut* table);

// Loads the table named by print.lutPath for `n` channels, then folds in the
// contrast, saturation and brightness levels of `print`. The file's table
// kind must be the one the job needs: 2, plus 2 with two extra ink channels
// (extraInk 1, 2 or 4), plus 1 when white is in use. Grid values above 4080
// are held at 4080.
// Returns the handle with *error 0, or InvalidLutHandle() with a negative
// *error: kErrLutAlloc, kErrLutSaturation (checked before any file is read),
// kErrLutOpen, kErrLutHeader, kErrLutShort, or a code of the adjustments.
// Nothing stays allocated on failure. `error` may be null.
YMColorLutHandle* OpenYMColorLut(const YMPrintParam& print, const YMJobParam& job, int n,
                                 int* error);

// Frees the handle, its table and grid. 0, or kErrLutClose for null or the
// failure value.
std::int32_t CloseYMColorLut(YMColorLutHandle* handle);

}  // namespace rasterprep
