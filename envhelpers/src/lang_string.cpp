// Texts from the calling module's own string tables.
//
// This file is compiled into each module through the static library, so
// ThisModule() is that module's own descriptor (hidden, defined by the
// module's generated resource source).
#include <algorithm>

#include "envhelpers/envhelpers.h"
#include "platform/resources.h"

namespace envhelpers {

std::int32_t FindLangString(const qz::res::Module& module, std::uint32_t id, std::uint16_t language,
                            char16_t (&buffer)[kLangStringBufferSize]) {
    const auto blockId = qz::res::StringBlockId(id);
    if (!blockId) {
        return kLangStringMissing;
    }
    const auto block = qz::res::FindResource(module, qz::res::RT_STRING, *blockId, language);
    if (!block) {
        return kLangStringMissing;
    }
    const auto text = qz::res::DecodeStringBlockEntry(*block, qz::res::StringBlockEntry(id));
    if (!text || text->empty()) {
        return kLangStringMissing;
    }
    // Longer entries are cut so the terminator always fits.
    const std::size_t length = std::min(text->size(), kLangStringBufferSize - 1);
    std::copy_n(text->data(), length, buffer);
    buffer[length] = u'\0';
    return 0;
}

std::int32_t FindLangString(std::uint32_t id, std::uint16_t language, char16_t (&buffer)[kLangStringBufferSize]) {
    return FindLangString(qz::res::ThisModule(), id, language, buffer);
}

std::int32_t LoadLangString(std::uint32_t id, std::u16string& text) {
    char16_t buffer[kLangStringBufferSize] = {};
    const std::int32_t result = FindLangString(id, qz::res::ThisModule().language(), buffer);
    if (result == 0) {
        text = buffer;
    }
    return result;
}

}  // namespace envhelpers
