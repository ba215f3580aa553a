// Ink-curve files for the tests, in the driver directory of a test machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "dataformats/dataformats.h"

namespace rasterprep::testing {

// Rows 0-3 of 17 points each: point i of row r is r x i x 100 / 48, so row 0
// is all zero and row 3 rises from 0 to 100.
std::vector<qzdata::InkCurveRow> StandardInkCurveRows();

// 0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100.
std::vector<std::int32_t> EvenCurvePoints();

// Writes "QZK8n.ymf" (or "QZK8n_W.ymf" with `white`) into `driverDir`.
void WriteInkCurveFile(const std::filesystem::path& driverDir, bool white,
                       std::span<const qzdata::InkCurveRow> rows,
                       qzdata::LineEnd end = qzdata::LineEnd::CrLf);
// The same file with the text as given.
void WriteInkCurveText(const std::filesystem::path& driverDir, bool white, std::string_view text);

// Both files with the standard rows.
void WriteStandardInkCurves(const std::filesystem::path& driverDir);

}  // namespace rasterprep::testing
