// Reading the transparent-colour list.
#include "colour_list.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/text.h"

namespace advdlg {

namespace {

// Hands out the file's lines as fgets(buffer, 100) would, one line per call:
// at most kLineChars characters, the line feed included when it fits. What
// is left of a longer line is skipped.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    // std::nullopt at the end of the bytes.
    std::optional<std::string> Next() {
        if (pos_ >= bytes_.size()) {
            return std::nullopt;
        }
        std::string line;
        while (pos_ < bytes_.size()) {
            char c = bytes_[pos_++];
            // Text mode: CR LF reads as LF.
            if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') {
                c = bytes_[pos_++];
            }
            if (line.size() < kLineChars) {
                line.push_back(c);
            }
            if (c == '\n') {
                break;
            }
        }
        return line;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// strtol as a 32-bit long reads it: a decimal prefix after white space and
// an optional sign, 0 without digits, clamped to the int32 range.
int ReadNumber(const std::string& line, std::size_t from) {
    if (from >= line.size()) {
        return 0;
    }
    const long value = std::strtol(line.c_str() + from, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

ColourEntry MakeEntry(const std::string& line) {
    // Up to four separators (',' or LF), never the line's first character.
    std::size_t seps[4];
    std::size_t found = 0;
    for (std::size_t i = 1; i < line.size() && found < 4; ++i) {
        if (line[i] == ',' || line[i] == '\n') {
            seps[found++] = i;
        }
    }
    const int red = ReadNumber(line, 0);
    const int green = found >= 1 ? ReadNumber(line, seps[0] + 1) : 0;
    const int blue = found >= 2 ? ReadNumber(line, seps[1] + 1) : 0;
    // The name runs from the third separator to the fourth: a name without a
    // separator after it (the file's last line without a line feed) is empty.
    std::string name;
    if (found >= 4) {
        name = line.substr(seps[2] + 1, seps[3] - seps[2] - 1);
    }

    ColourEntry entry;
    // Each value modulo 256: the low 8 bits, so -1 gives 255.
    entry.colour = (static_cast<std::uint32_t>(red) & 0xFFu) | (static_cast<std::uint32_t>(green) & 0xFFu) << 8 |
                   (static_cast<std::uint32_t>(blue) & 0xFFu) << 16;
    // Cut to 31 characters and the terminator, as snprintf cuts.
    std::snprintf(entry.text, sizeof entry.text, "%s (%d,%d,%d)", name.c_str(), red, green, blue);
    return entry;
}

}  // namespace

std::vector<ColourEntry> ParseColourList(std::string_view bytes) {
    LineReader lines(bytes);
    const std::optional<std::string> first = lines.Next();
    if (!first) {
        return {};
    }
    const std::int32_t count = ColourListEntryCount(*first);
    if (count < 0) {
        return {};
    }
    std::vector<ColourEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::optional<std::string> line = lines.Next();
        entries.push_back(MakeEntry(line.value_or(std::string())));
    }
    return entries;
}

std::vector<ColourEntry> ReadColourList(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ParseColourList(bytes);
}

std::u16string EntryText(const ColourEntry& entry) { return qz::AnsiToUtf16(entry.text); }

}  // namespace advdlg
