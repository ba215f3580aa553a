/*
 * Looks up string `id` in the program's language-neutral string table through its block and entry;
 * a missing block or a missing or empty entry gives std::nullopt.
 */
#include "neutral_text.h"

#include "platform/resources.h"

namespace viewstart {

std::optional<std::u16string> LoadNeutralText(unsigned id) {
    const auto block = qz::res::StringBlockId(id);
    if (!block) {
        return std::nullopt;
    }
    const auto bytes = qz::res::FindResource(qz::res::ThisModule(), qz::res::RT_STRING, *block,
                                             qz::res::kLanguageNeutral);
    if (!bytes) {
        return std::nullopt;
    }
    auto text = qz::res::DecodeStringBlockEntry(*bytes, qz::res::StringBlockEntry(id));
    // Empty text counts as missing, so callers show nothing.
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace viewstart
