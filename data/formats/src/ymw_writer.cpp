/*
 * Writes a white table: the fixed heading line, then one line per column with that column's values
 * comma-joined across it. An empty column yields an empty line.
 */
#include <string>

#include "file_bytes.h"

namespace qzdata {

Bytes WhiteTableFileBytes(std::span<const WhiteTableColumn> columns, LineEnd end) {
    Bytes out;
    AppendLine(out, kWhiteTableHeading, end);
    for (const WhiteTableColumn& column : columns) {
        std::string line;
        for (std::size_t i = 0; i < column.size(); ++i) {
            if (i > 0) line += ',';
            line += std::to_string(column[i]);
        }
        AppendLine(out, line, end);
    }
    return out;
}

}  // namespace qzdata
