// Bitmaps and icons: PNG files named by their id ("105.png"), stored as they
// are after a check of the PNG signature and header chunk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "diagnostics.h"
#include "resource_set.h"

namespace qzrc {

// type: qz::res::RT_BITMAP or qz::res::RT_ICON. Faults are reported.
void AddPngResource(const std::filesystem::path& path, std::uint16_t type, ResourceSet& resources,
                    Diagnostics& diagnostics);

// The id a resource file's name gives ("105.png" -> 105); std::nullopt
// (reported) when the stem is not a decimal number from 1 to 65535.
std::optional<std::uint16_t> IdFromFileName(const std::filesystem::path& path, Diagnostics& diagnostics);

}  // namespace qzrc
