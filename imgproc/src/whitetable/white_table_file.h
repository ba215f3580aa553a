// White table files: which file a level reads, and the text of one column.
//
// File layout (text): a heading line, then one line per column, at most 64
// of them. A column line holds 14 comma-separated decimal fields: the
// lightness breakpoint, the grey percentage, then the percentages of the
// twelve hue sectors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rasterprep {

inline constexpr int kWhiteTableFields = 14;
// Characters read per column line, its LF included; a longer line goes on as
// the next column.
inline constexpr std::size_t kWhiteTableLineRoom = 99;

// The file name for `level` at x mode `xMode` with eco flag `eco`, or an
// empty string for a level outside 1 to 13.
std::string WhiteTableFileName(int level, int xMode, int eco);

// One column line into its 14 fields. The line is split at its first 13
// commas (a comma in the first character does not split); the text after
// the last split goes to field 13, so a line with fewer commas leaves the
// fields between its last one and field 13 at 0. Each field is read as a
// decimal integer and kept as its low 8 bits.
std::array<std::uint8_t, kWhiteTableFields> ParseWhiteTableColumn(std::string_view line);

}  // namespace rasterprep
