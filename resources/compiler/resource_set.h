// The compiled resources of one module, whatever their type: what each
// source compiler produces and what the C++ writer emits.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qzrc {

struct ResourceKey {
    std::uint16_t type;
    std::uint16_t id;
    std::uint16_t language;
    std::string name{};  // a named resource (id 0): its name in capitals

    friend auto operator<=>(const ResourceKey&, const ResourceKey&) = default;
};

// Ordered by type, id and language, so the generated source is the same for
// the same input.
using ResourceSet = std::map<ResourceKey, std::vector<unsigned char>>;

}  // namespace qzrc
