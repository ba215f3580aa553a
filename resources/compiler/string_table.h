// A string-table source: `<langid>.txt`, UTF-8, one entry a line.
//
//   # comment
//   519 "Job Name :"
//   520 "Line one\nLine two"      # escapes: \" \\ \n \t
//
// Language 0 is the neutral table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace qzrc {

// The longest text string loading can return whole (its buffer holds 1024
// units with the terminator).
inline constexpr std::size_t kMaxTextUnits = 1023;

struct StringEntry {
    std::uint16_t id;
    std::u16string text;
    std::size_t line;
};

struct StringTable {
    std::filesystem::path path;
    std::uint16_t language;
    std::vector<StringEntry> entries;  // in file order
};

// Reads and checks one table. Every fault is reported to `diagnostics` with
// its line; std::nullopt when there was any.
std::optional<StringTable> ReadStringTable(const std::filesystem::path& path, Diagnostics& diagnostics);

}  // namespace qzrc
