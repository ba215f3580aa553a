// The driver-package INF subset: "[Section]" headers, "key = value" lines,
// quoted texts, ';' comments; text in UTF-8 or UTF-16LE with its mark.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::spooler {

struct InfLine {
    std::u16string key;  // unquoted
    std::vector<std::u16string> values;  // comma-separated, unquoted, trimmed
};

struct InfSection {
    std::u16string name;
    std::vector<InfLine> lines;

    // The first line of that key (without regard to case).
    const InfLine* Find(std::u16string_view key) const;
};

struct Inf {
    std::vector<InfSection> sections;
    const InfSection* Find(std::u16string_view name) const;
};

// nullopt when the text is not UTF-8 / UTF-16LE or a line is neither a
// header, a key line, a comment nor blank.
std::optional<Inf> ParseInf(std::string_view bytes);

}  // namespace qz::spooler
