// C++ source text for the generated tables: one array definition in the
// layout every generated file uses (a fixed count of values per line), so
// that a table always prints to the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tablegen {

// "const std::array<type, size> name = {\n    v, v, ...,\n};\n"
// `size` is the text of the size (a constant's name or a number).
std::string ArrayDefinition(std::string_view type, std::string_view size, std::string_view name,
                            std::span<const std::int32_t> values, std::size_t perLine);

}  // namespace tablegen
