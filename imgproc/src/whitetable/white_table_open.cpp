// Building the white table from its file.
#include <memory>
#include <new>
#include <string>

#include "colourfiles/data_file.h"
#include "colourfiles/text_line_reader.h"
#include "envhelpers/envhelpers.h"
#include "whitetable/white_table.h"
#include "whitetable/white_table_file.h"

namespace rasterprep {

namespace {

// Reads the columns after the heading; the file is read as text, so CR LF
// and LF end lines alike.
void ReadColumns(std::FILE* file, YMWhiteTable& table) {
    // Lines are read with room for 99 characters, LF included; a longer line carries on as the
    // next column.
    colourfile::TextLineReader reader(file, kWhiteTableLineRoom);
    std::string line;
    // The heading is thrown away. On an empty file the loop below does not run, and columns ends
    // at 0.
    reader.Next(line);  // the heading
    int n = 0;
    // Reading stops after 64 columns, and any lines after that are ignored.
    while (n < kWhiteTableMaxColumns && reader.Next(line)) {
        const auto fields = ParseWhiteTableColumn(line);
        for (int r = 0; r < kWhiteTableFields; ++r) {
            // Field r of the column line goes to row r, which fills rows 0 to 13.
            table.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(n)] =
                fields[static_cast<std::size_t>(r)];
        }
        // Row 14 repeats the sector-0 value, so sector 11 can blend into sector 0 without wrapping
        // the index.
        table.rows[kWhiteRowWrap][static_cast<std::size_t>(n)] = fields[kWhiteRowSector0];
        ++n;
    }
    // columns may end up 0 or 1; FindSegment then keeps column 0 and the default span.
    table.columns = n;
}

}  // namespace

// A pointer with all bits set marks a failed build, so callers test results with
// IsUsableWhiteTable.
YMWhiteTable* InvalidWhiteTable() { return reinterpret_cast<YMWhiteTable*>(~std::uintptr_t{0}); }

bool IsUsableWhiteTable(const YMWhiteTable* table) {
    return table != nullptr && table != InvalidWhiteTable();
}

YMWhiteTable* OpenYMWhiteTable(int width, int level, RESOLUTION resolution, int eco, int* error) {
    int ignored = 0;
    // code refers either to the caller's variable or to a local, so every path can set it without
    // a null check.
    int& code = error != nullptr ? *error : ignored;
    code = 0;

    std::unique_ptr<YMWhiteTable> table(new (std::nothrow) YMWhiteTable());
    // On this path and on every later failure, the unique_ptr frees the table and its cache
    // mapping.
    if (!table || !table->cache.Allocate()) {
        code = kErrWhiteTableAlloc;
        return InvalidWhiteTable();
    }
    table->width = width;
    table->level = level;
    table->resolution = resolution;
    table->eco = eco;

    const std::string name = WhiteTableFileName(level, resolution.xMode, eco);
    if (name.empty()) {
        code = kErrWhiteTableOpen;
        return InvalidWhiteTable();
    }
    const colourfile::UniqueFile file = colourfile::OpenForReading(envhelpers::GetDriverDirA() + name);
    if (!file) {
        code = kErrWhiteTableOpen;
        return InvalidWhiteTable();
    }
    ReadColumns(file.get(), *table);
    // Ownership passes to the caller here; FreeYMWhiteTable is the matching release.
    return table.release();
}

void FreeYMWhiteTable(YMWhiteTable* table) {
    // delete also runs the cache's Unmapper, which returns its mapping.
    if (IsUsableWhiteTable(table)) delete table;
}

}  // namespace rasterprep
