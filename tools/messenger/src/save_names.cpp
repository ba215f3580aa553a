#include "save_names.h"

#include "platform/text.h"

namespace qz::messenger {
namespace {

constexpr std::size_t kNamePart = 255;

// Where the file-name part of a path starts: after its last separator.
std::size_t NameStart(std::u16string_view path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? 0 : separator + 1;
}

// The path without the extension of its file-name part.
std::u16string_view WithoutExtension(std::u16string_view path) {
    const std::size_t start = NameStart(path);
    const std::size_t dot = path.rfind(u'.');
    return dot != std::u16string_view::npos && dot >= start ? path.substr(0, dot) : path;
}

}  // namespace

std::u16string_view SaveExtension(bool extended) { return extended ? u".ymk8f" : u".ymk8"; }

std::u16string ProposedName(std::u16string_view suggested, bool extended) {
    std::u16string_view name = WithoutExtension(suggested.substr(NameStart(suggested)));
    name = name.substr(0, kNamePart);
    name = name.substr(0, extended ? 250 : 251);
    return std::u16string(name) + std::u16string(SaveExtension(extended));
}

std::optional<std::u16string> SavePath(std::u16string_view chosen, bool extended) {
    if (chosen.starts_with(u"\\\\?\\")) chosen.remove_prefix(4);
    std::u16string_view base = WithoutExtension(chosen);
    const std::size_t cut = extended ? 253 : 254;
    if (base.size() > cut) {
        // A cut inside the folder part would name another folder, or put
        // the file beside it under the folder's name. A cut right after the
        // folder's separator keeps the folder; the name is then the
        // extension alone.
        if (NameStart(base) > cut) return std::nullopt;
        base = base.substr(0, cut);
    }
    return std::u16string(base) + std::u16string(SaveExtension(extended));
}

bool InsideWindowsDirectory(std::u16string_view dir, std::u16string_view windowsDir) {
    return dir.size() >= windowsDir.size() &&
           qz::EqualsNoCase(dir.substr(0, windowsDir.size()), windowsDir);
}

}  // namespace qz::messenger
