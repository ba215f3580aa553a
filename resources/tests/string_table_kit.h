// Reading a test's own compiled string tables back, for the tests that hold a
// module's tables to their rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/resources.h"
#include "platform/text.h"

namespace qz::restest {

// The text of `id` in `language` exactly as stored, without falling back to
// another language; std::nullopt when missing or empty (which loads as
// missing).
inline std::optional<std::u16string> Load(std::uint32_t id, std::uint16_t language) {
    const auto block = qz::res::FindResource(qz::res::ThisModule(), qz::res::RT_STRING,
                                             *qz::res::StringBlockId(id), language);
    if (!block) {
        return std::nullopt;
    }
    auto text = qz::res::DecodeStringBlockEntry(*block, qz::res::StringBlockEntry(id));
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return text;
}

inline std::string Utf8(const std::optional<std::u16string>& text) {
    return text ? qz::Utf16ToUtf8(*text) : std::string("(missing)");
}

inline bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// `token` standing on its own: not part of a longer word ("FF" in "OFF").
inline bool HasToken(std::u16string_view text, std::u16string_view token) {
    for (auto pos = text.find(token); pos != std::u16string_view::npos; pos = text.find(token, pos + 1)) {
        const bool before = pos > 0 && IsAsciiLetter(text[pos - 1]);
        const bool after = pos + token.size() < text.size() && IsAsciiLetter(text[pos + token.size()]);
        if (!before && !after) {
            return true;
        }
    }
    return false;
}

}  // namespace qz::restest
