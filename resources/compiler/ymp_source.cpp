#include "ymp_source.h"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/resources.h"

namespace qzrc {

namespace {

constexpr std::size_t kMaxNameLength = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The key a file name gives: a number (1 to 65535) or a name in capitals.
std::optional<ResourceKey> KeyFromFileName(const std::filesystem::path& path, Diagnostics& diagnostics) {
    const std::string stem = path.stem().string();
    ResourceKey key{qz::res::RT_YMP, 0, qz::res::kLanguageNeutral};
    if (!stem.empty() && IsDigit(stem[0])) {
        std::uint32_t id = 0;
        bool ok = stem.size() <= 5;
        for (const char c : stem) {
            ok = ok && IsDigit(c);
            if (ok) {
                id = id * 10 + static_cast<std::uint32_t>(c - '0');
            }
        }
        if (!ok || id == 0 || id > 0xFFFF) {
            diagnostics.error(path, 0, "a numbered resource must be named by its id (1 to 65535), as in 7" +
                                           path.extension().string());
            return std::nullopt;
        }
        key.id = static_cast<std::uint16_t>(id);
        return key;
    }
    bool ok = !stem.empty() && stem.size() <= kMaxNameLength && IsLetter(stem[0]);
    for (const char c : stem) {
        ok = ok && (IsLetter(c) || IsDigit(c) || c == '_');
    }
    if (!ok) {
        diagnostics.error(path, 0, "a named resource needs a name of letters, digits and '_' (a letter first, "
                                   "at most 64), as in TESTPRINT" + path.extension().string());
        return std::nullopt;
    }
    for (const char c : stem) {
        key.name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return key;
}

}  // namespace

void AddYmpResource(const std::filesystem::path& path, ResourceSet& resources, Diagnostics& diagnostics) {
    const auto key = KeyFromFileName(path, diagnostics);
    if (!key) {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.error(path, 0, "cannot read the file");
        return;
    }
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!resources.emplace(*key, std::move(bytes)).second) {
        diagnostics.error(path, 0, "resource " + (key->name.empty() ? std::to_string(key->id) : key->name) +
                                       " is given twice");
    }
}

}  // namespace qzrc
