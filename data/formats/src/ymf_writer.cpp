/*
 * Writes the ink curve file: a first line of "#" and the comment, then one line per row with its
 * id and points comma-joined, for example "0,0,6,13,...".
 */
#include "file_bytes.h"

namespace qzdata {

Bytes InkCurveFileBytes(std::string_view comment, std::span<const InkCurveRow> rows,
                        LineEnd end) {
    Bytes out;
    AppendLine(out, "#" + std::string(comment), end);
    for (const InkCurveRow& row : rows) {
        std::string line = std::to_string(row.id);
        for (std::int32_t p : row.points) line += "," + std::to_string(p);
        AppendLine(out, line, end);
    }
    return out;
}

}  // namespace qzdata
