// The names the Save As offer works with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz::messenger {

// ".ymk8f" for a viewer result of 256 or more (it names an extra ink),
// else ".ymk8".
std::u16string_view SaveExtension(bool extended);

// The proposed name: the file-name part of `suggested` (after its last '\'
// or '/', without its extension, at most 255 characters), cut to 250
// characters for ".ymk8f" or 251 for ".ymk8", then the extension.
std::u16string ProposedName(std::u16string_view suggested, bool extended);

// The path to copy to from the name chosen in the dialog: a leading "\\?\"
// dropped, the extension (from the last '.' of the file-name part on)
// dropped, cut to 253 characters for ".ymk8f" or 254 for ".ymk8", the
// extension appended. nullopt when the cut would reach into the folder
// (the folder part, its last separator included, longer than the cut).
std::optional<std::u16string> SavePath(std::u16string_view chosen, bool extended);

// Whether `dir` lies inside `windowsDir`: the latter is a prefix of the
// former, compared without case.
bool InsideWindowsDirectory(std::u16string_view dir, std::u16string_view windowsDir);

}  // namespace qz::messenger
