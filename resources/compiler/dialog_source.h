// Dialog templates written as JSON, rectangles in dialog units:
//
//   { "id": 101, "caption": "...", "size": [w, h], "fontSize": 9,
//     "style": ["resizable", "minimizebox", "maximizebox", "acceptfiles", "sysmenu"],
//     "controls": [ {"id": 1, "class": "button", "rect": [x, y, w, h],
//                    "style": ["default"], "text": "OK"}, ... ] }
//
// Classes and their styles: button (default, checkbox, radio, group,
// groupbox), static (left, center, right, etched, bitmap and icon with
// "image": id, swatch), combo, edit (readonly, multiline, number), listbox,
// listview (report, gridlines, fullrowselect), scrollbar (horz, vert),
// trackbar, progress; every control also takes hidden and disabled. Unknown
// keys, classes or styles are errors.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "diagnostics.h"
#include "platform/resources.h"
#include "resource_set.h"

namespace qzrc {

// Parses one template; the file's name must be its id ("101.json").
// Faults are reported and give std::nullopt.
std::optional<qz::res::DialogTemplate> ParseDialogTemplate(const std::filesystem::path& path,
                                                           std::string_view json,
                                                           Diagnostics& diagnostics);
std::optional<qz::res::DialogTemplate> ReadDialogTemplate(const std::filesystem::path& path,
                                                          Diagnostics& diagnostics);

void AddDialogTemplate(const qz::res::DialogTemplate& dialog, ResourceSet& resources);

}  // namespace qzrc
