// The transparent-colour list "QZK8n.ymt": a count line, then one entry per
// line, "red,green,blue,name" with a comma or a line feed after the name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "drvcommon/oemdev.h"

namespace advdlg {


// One entry of the list as the dialog keeps it in memory.
struct ColourEntry {
    std::uint32_t colour = 0;  // 0x00BBGGRR
    char text[32] = {};        // "%s (%d,%d,%d)" of name, red, green, blue; Windows-1252, zero-ended
};

// Characters of a line that count: a longer line keeps its first 99 and the
// rest of it is skipped.
inline constexpr std::size_t kLineChars = 99;

// The entries of a list file's bytes. Empty when the count is 0 or less or
// above kMaxColourEntries (ColourListEntryCount). A line the file lacks gives colour 0 and " (0,0,0)".
// The bytes are read as a text file is on Windows: CR LF counts as LF.
std::vector<ColourEntry> ParseColourList(std::string_view bytes);

// The entries of the file at `path`; empty when it cannot be read.
std::vector<ColourEntry> ReadColourList(const std::filesystem::path& path);

// The entry's text as UTF-16.
std::u16string EntryText(const ColourEntry& entry);

}  // namespace advdlg
