// Checks across a module's string tables: every translated table holds
// exactly the ids of the reference table (1033), and each translated text
// has the printf conversions of its reference text, in the same order.
#pragma once

#include <vector>

#include "diagnostics.h"
#include "string_table.h"

namespace qzrc {

inline constexpr std::uint16_t kReferenceLanguage = 1033;

// Also rejects two tables of one language. The neutral table (language 0)
// holds texts that are not translated and is not compared.
void CheckStringTables(const std::vector<StringTable>& tables, Diagnostics& diagnostics);

}  // namespace qzrc
