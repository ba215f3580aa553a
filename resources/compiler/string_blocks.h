// String tables to RT_STRING resources: one block of 16 entries for every
// block id that a table uses.
#pragma once

#include <vector>

#include "resource_set.h"
#include "string_table.h"

namespace qzrc {

void AddStringBlocks(const std::vector<StringTable>& tables, ResourceSet& resources);

}  // namespace qzrc
