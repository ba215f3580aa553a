// Object names: the namespace prefix and the session key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::sync {

struct ObjectName {
    std::string nameSpace;  // "G" for "Global\", else "S:" + the session key
    std::u16string name;    // without its prefix
};

// Splits `full` into namespace and name. nullopt with `*error` set when the
// name is too long.
std::optional<ObjectName> ParseObjectName(std::u16string_view full, std::uint32_t* error);

// The session namespace's key: $QZ_SESSION when set and not empty, else the
// user id.
std::string SessionKey();

}  // namespace qz::sync
