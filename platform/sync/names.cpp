/*
 * Splits a full object name into a namespace and a bare name. Names beginning "Global\" share the
 * namespace "G". Every other name, with or without "Local\", goes into "S:" plus the session key.
 * The key comes from QZ_SESSION or the user id, and is hashed when it is too long for the slot
 * field.
 */
#include "names.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sync.h"
#include "table_layout.h"

namespace qz::sync {
namespace {

constexpr std::u16string_view kGlobalPrefix = u"Global\\";
constexpr std::u16string_view kLocalPrefix = u"Local\\";

}  // namespace

std::string SessionKey() {
    const char* session = std::getenv("QZ_SESSION");
    std::string key = (session != nullptr && *session != '\0') ? session
                                                                : std::to_string(::getuid());
    // "S:" + key must fit the slot's field with its terminator; a longer key
    // is replaced by its 64-bit FNV-1a hash, still one namespace per key.
    if (key.size() + 3 > kNamespaceBytes) {
        // These are FNV-1a's 64-bit offset basis and prime. The result is "#" plus 16 hex digits,
        // 17 characters in all.
        std::uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
        char text[24];
        std::snprintf(text, sizeof text, "#%016llx", static_cast<unsigned long long>(hash));
        key = text;
    }
    return key;
}

std::optional<ObjectName> ParseObjectName(std::u16string_view full, std::uint32_t* error) {
    // The limit applies to the full name, prefix included.
    if (full.size() > win::MAX_OBJECT_NAME) {
        *error = win::ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    ObjectName parsed;
    if (full.starts_with(kGlobalPrefix)) {
        parsed.nameSpace = "G";
        parsed.name = full.substr(kGlobalPrefix.size());
    } else {
        parsed.nameSpace = "S:" + SessionKey();
        // "Local\Foo" and "Foo" both name "Foo" in the same session namespace.
        parsed.name = full.starts_with(kLocalPrefix) ? full.substr(kLocalPrefix.size()) : full;
    }
    return parsed;
}

}  // namespace qz::sync
