// Reading the AutoSetting file (.yma): the ink limits and their curve values.
#pragma once

#include <cstdint>
#include <string_view>

#include "imgproc/colour_file_layout.h"

namespace rasterprep {

// Reads the file at `path` into `out`. 0; kErrAutoSettingOpen when it cannot
// be opened; kErrAutoSettingFile when fewer than 160 bytes arrive, the header
// text is not the AutoSetting text or the version is not 5. Bytes after the
// 160th are not read. `out` is unspecified after a failure.
std::int32_t ReadAutoSettingFile(std::string_view path, colourfile::AutoSettingFile& out);

}  // namespace rasterprep
