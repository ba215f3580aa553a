// The generated table files: each set has a name (the generator's first
// argument), the path of its committed source file in the repository, and
// the function that prints that file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tablegen {

struct TableSet {
    std::string_view name;
    std::string_view committedPath;  // from the repository root
    std::string (*source)();
};

std::span<const TableSet> TableSets();

// The set of that name, or null.
const TableSet* FindTableSet(std::string_view name);

}  // namespace tablegen
