// The finishing-fluid ink curve: 17 points, percentages of the fluid level,
// one row of a text file in the printer-driver directory.
//
// File format: lines of at most 255 characters (the rest of a longer line is
// ignored; a CR before the LF is dropped). A line beginning with '#' is a
// comment; a line of blanks only is skipped. Every other line is a row of up
// to 18 comma-separated integers, each read from the start of its field
// (blanks, sign, digits; no digits reads 0; held at the int32 limits): the
// row id, then the points. The first row whose id matches is used; points it
// does not give are 0.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

inline constexpr std::size_t kInkCurvePoints = 17;
using InkCurve = std::array<std::int32_t, kInkCurvePoints>;

inline constexpr std::string_view kInkCurveFile = "QZK8n.ymf";
inline constexpr std::string_view kInkCurveFileWhite = "QZK8n_W.ymf";

// One row: the id and the points, in file order.
struct InkCurveRow {
    std::array<std::int32_t, kInkCurvePoints + 1> values{};
    std::size_t count = 0;
};

// Splits one line (without its LF) into up to 18 values: a value is read at
// the current position, then reading goes on after the next comma.
InkCurveRow ParseInkCurveRow(std::string_view line);

// The curve of row `curveId` from an open file: 0, or kErrInkCurveRow.
std::int32_t ReadInkCurve(std::FILE* file, std::int32_t curveId, InkCurve& curve);

// The file of the printer-driver directory for the white setting.
std::string InkCurvePath(bool whiteUsed);

// Opens the file, reads row `curveId` and closes it: 0, kErrInkCurveOpen
// or kErrInkCurveRow.
std::int32_t LoadInkCurve(bool whiteUsed, std::int32_t curveId, InkCurve& curve);

}  // namespace rasterprep
