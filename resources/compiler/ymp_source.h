// "YMP" resources: any file, stored byte for byte and language-neutral,
// under the number or the name its file name gives ("7.ymp" is id 7,
// "testprint.ymp" the name "TESTPRINT").
#pragma once

#include <filesystem>

#include "diagnostics.h"
#include "resource_set.h"

namespace qzrc {

// Names are a letter followed by letters, digits or '_', at most 64
// characters, stored in capitals. Faults are reported.
void AddYmpResource(const std::filesystem::path& path, ResourceSet& resources, Diagnostics& diagnostics);

}  // namespace qzrc
