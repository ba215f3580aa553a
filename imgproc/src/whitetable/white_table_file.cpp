#include "whitetable/white_table_file.h"

#include "colourfiles/c_number.h"

namespace rasterprep {

std::string WhiteTableFileName(int level, int xMode, int eco) {
    if (level < 1 || level > 13) return {};
    // At x mode 3 with eco every level 1-9 has a file of its own; otherwise
    // levels 1-5 share the file of level 5. Levels 9-13 share file 9.
    const bool hr = xMode == 3;
    const bool ecoFiles = hr && eco != 0;
    int file = level > 9 ? 9 : level;
    if (!ecoFiles && file < 5) file = 5;
    const char* prefix = ecoFiles ? "QZK8n_HR_ECO" : hr ? "QZK8n_HR" : "QZK8n";
    return std::string(prefix) + ".ymw" + static_cast<char>('0' + file);
}

std::array<std::uint8_t, kWhiteTableFields> ParseWhiteTableColumn(std::string_view line) {
    std::array<std::uint8_t, kWhiteTableFields> fields{};
    const auto read = [](std::string_view text) {
        return static_cast<std::uint8_t>(colourfile::ParseCInt(text));  // low 8 bits
    };
    std::size_t fieldStart = 0;
    std::size_t searchFrom = 1;  // a comma in the first character does not split
    for (int field = 0; field < kWhiteTableFields - 1; ++field) {
        const std::size_t comma = line.find(',', searchFrom);
        if (comma == std::string_view::npos) break;
        fields[static_cast<std::size_t>(field)] = read(line.substr(fieldStart, comma - fieldStart));
        fieldStart = comma + 1;
        searchFrom = fieldStart;
    }
    fields[kWhiteTableFields - 1] = read(line.substr(fieldStart));
    return fields;
}

}  // namespace rasterprep
