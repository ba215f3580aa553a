// The starter's own texts: one language-neutral string table.
#pragma once

#include <optional>
#include <string>

namespace viewstart {

// The text of string `id` of the program's neutral table; std::nullopt when
// the table has no text for it.
std::optional<std::u16string> LoadNeutralText(unsigned id);

}  // namespace viewstart
