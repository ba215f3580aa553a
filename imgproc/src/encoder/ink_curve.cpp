/*
 * Finds the row with a given id in a text file of comma-separated integer rows and copies its
 * points into a curve. LoadInkCurve builds the path from the driver directory and the white
 * setting, opens the file and passes it to ReadInkCurve. ReadInkCurve reads lines through
 * NextLine, skips comment and blank lines, and parses the rest with ParseInkCurveRow until an id
 * matches.
 */
#include "encoder/ink_curve.h"

#include <algorithm>

#include "colourfiles/c_number.h"
#include "colourfiles/data_file.h"
#include "colourfiles/text_line_reader.h"
#include "envhelpers/envhelpers.h"

namespace rasterprep {

namespace {

constexpr std::size_t kLineRoom = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next line of the file: its first 255 characters, LF dropped. The rest
// of a longer line is read and thrown away, so it never counts as a row.
bool NextLine(colourfile::TextLineReader& reader, std::string& line) {
    if (!reader.Next(line)) return false;
    // A line that ends in LF is whole. Without one, the reader stopped at its room, and the loop
    // below drains the remainder.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        return true;
    }
    std::string rest;
    while (reader.Next(rest)) {
        if (rest.back() == '\n') break;
    }
    return true;
}

bool SkippedLine(std::string_view line) {
    if (!line.empty() && line.front() == '#') return true;
    return std::all_of(line.begin(), line.end(), IsBlank);
}

}  // namespace

InkCurveRow ParseInkCurveRow(std::string_view line) {
    InkCurveRow row;
    std::size_t pos = 0;
    while (row.count < row.values.size()) {
        // An empty or non-numeric field still takes a slot and reads 0, so count is always at
        // least 1.
        row.values[row.count++] = colourfile::ParseCInt(line.substr(pos));
        const std::size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return row;
}

std::int32_t ReadInkCurve(std::FILE* file, std::int32_t curveId, InkCurve& curve) {
    colourfile::TextLineReader reader(file, kLineRoom);
    std::string line;
    while (NextLine(reader, line)) {
        if (SkippedLine(line)) continue;
        const InkCurveRow row = ParseInkCurveRow(line);
        // The first row whose id matches wins; later rows with the same id are never read.
        if (row.values[0] != curveId) continue;
        // Points the row does not give stay 0. For example, "2,10,20" gives {10, 20, 0, ...}.
        curve.fill(0);
        // The id is dropped, and at most 17 points follow it.
        std::copy(row.values.begin() + 1, row.values.begin() + static_cast<std::ptrdiff_t>(row.count),
                  curve.begin());
        return 0;
    }
    return kErrInkCurveRow;
}

std::string InkCurvePath(bool whiteUsed) {
    std::string path = envhelpers::GetDriverDirA();
    path += whiteUsed ? kInkCurveFileWhite : kInkCurveFile;
    return path;
}

std::int32_t LoadInkCurve(bool whiteUsed, std::int32_t curveId, InkCurve& curve) {
    const colourfile::UniqueFile file = colourfile::OpenForReading(InkCurvePath(whiteUsed));
    if (!file) return kErrInkCurveOpen;
    return ReadInkCurve(file.get(), curveId, curve);
}

}  // namespace rasterprep
