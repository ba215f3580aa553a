// The text field that opens every binary colour data file.
#pragma once

#include <string_view>

#include "imgproc/colour_file_layout.h"

namespace rasterprep::colourfile {

// True when the 32-byte field holds exactly `text` followed by a zero byte.
// Bytes after the zero are not looked at; a field with no zero byte anywhere
// in its 32 bytes matches nothing, so the comparison never leaves the field.
bool HeaderTextIs(const char (&field)[kHeaderTextSize], std::string_view text);

}  // namespace rasterprep::colourfile
