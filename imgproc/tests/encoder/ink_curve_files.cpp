/*
 * Writes ink-curve files into a test machine's driver directory and supplies the point sets the
 * tests check against. A flag picks the plain or the white file name. Each write truncates any
 * earlier file, and files come either from rows run through the data-formats serializer or from
 * raw text.
 */
#include "ink_curve_files.h"

#include <fstream>

namespace rasterprep::testing {

namespace {

std::filesystem::path CurvePath(const std::filesystem::path& driverDir, bool white) {
    return driverDir / (white ? "QZK8n_W.ymf" : "QZK8n.ymf");
}

void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

std::vector<qzdata::InkCurveRow> StandardInkCurveRows() {
    std::vector<qzdata::InkCurveRow> rows;
    for (std::int32_t id = 0; id < 4; ++id) {
        qzdata::InkCurveRow row;
        row.id = id;
        // Integer division truncates each point: row 3 reaches 3 x 16 x 100 / 48 = 100 at i = 16,
        // while row 1 ends at 33.
        for (std::int32_t i = 0; i < 17; ++i) row.points.push_back(id * i * 100 / 48);
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::int32_t> EvenCurvePoints() {
    std::vector<std::int32_t> points;
    // Truncated sixteenths of 100: i = 1 gives 6 and i = 8 gives 50.
    for (std::int32_t i = 0; i < 17; ++i) points.push_back(i * 100 / 16);
    return points;
}

void WriteInkCurveFile(const std::filesystem::path& driverDir, bool white,
                       std::span<const qzdata::InkCurveRow> rows, qzdata::LineEnd end) {
    const qzdata::Bytes bytes = qzdata::InkCurveFileBytes(" test ink curves", rows, end);
    WriteFile(CurvePath(driverDir, white), bytes.data(), bytes.size());
}

void WriteInkCurveText(const std::filesystem::path& driverDir, bool white, std::string_view text) {
    WriteFile(CurvePath(driverDir, white), text.data(), text.size());
}

void WriteStandardInkCurves(const std::filesystem::path& driverDir) {
    const auto rows = StandardInkCurveRows();
    WriteInkCurveFile(driverDir, false, rows);
    WriteInkCurveFile(driverDir, true, rows);
}

}  // namespace rasterprep::testing
