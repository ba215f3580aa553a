// The generated C++ source of a module: its resources as hidden data and
// the module's qz::res::ThisModule().
#pragma once

#include <string>
#include <string_view>

#include "resource_set.h"

namespace qzrc {

std::string WriteModuleSource(std::string_view moduleName, const ResourceSet& resources);

}  // namespace qzrc
