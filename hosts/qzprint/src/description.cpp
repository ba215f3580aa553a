/*
 * Parses the driver description line by line into a DriverDescription that starts from its
 * built-in defaults. Each known key overwrites one field: RenderClassId as a GUID, the Cmd keys as
 * unsigned decimal ids. A key not given keeps its default, and a repeated key keeps its last
 * value. The first bad line stops the parse with nullopt and a 'file:line: what' message.
 * ReadDescription loads the whole file and passes its path as the name.
 */
#include "description.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

namespace qzprint {
namespace {

// Strips spaces and tabs on both ends and a trailing carriage return, so CRLF files parse like LF
// ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Accepts only a whole decimal that fits a DWORD. '12' gives 12; '', '12x', '-1', '+12' or a value
// past the DWORD range give nullopt.
std::optional<win::DWORD> ParseId(std::string_view text) {
    win::DWORD value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<DriverDescription> ParseDescription(const std::string& text, const std::string& fileName,
                                                  std::string& error) {
    DriverDescription d;
    std::istringstream in(text);
    std::string line;
    // Counts every line read, blank and comment lines too, so messages give the file's own line
    // number.
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = fileName + ":" + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        const std::string_view l = Trim(line);
        if (l.empty() || l.front() == '#') continue;
        // Only the first colon splits, so the key is the text before it and the whole trimmed rest
        // is the value.
        const std::size_t colon = l.find(':');
        if (colon == std::string_view::npos) return fail("expected 'key: value'");
        const std::string_view key = Trim(l.substr(0, colon));
        const std::string_view value = Trim(l.substr(colon + 1));
        if (key == "RenderClassId") {
            const auto clsid = qz::com::ParseGuid(value);
            if (!clsid) return fail("RenderClassId: not a class id");
            d.renderClass = *clsid;
            continue;
        }
        // slot points at the field the key fills, so one ParseId call serves every command key.
        win::DWORD* slot = nullptr;
        if (key == "CmdStartJob") slot = &d.startJob;
        else if (key == "CmdEndJob") slot = &d.endJob;
        else if (key == "CmdEndPage") slot = &d.endPage;
        else if (key == "CmdResolution1") slot = &d.resolution[0];
        else if (key == "CmdResolution2") slot = &d.resolution[1];
        else if (key == "CmdResolution3") slot = &d.resolution[2];
        else if (key == "CmdResolution4") slot = &d.resolution[3];
        else if (key == "CmdResolutionOther") slot = &d.resolutionOther;
        else if (key == "CmdPlatenBase") slot = &d.platenBase;
        else return fail("unknown key '" + std::string(key) + "'");
        const auto id = ParseId(value);
        if (!id) return fail(std::string(key) + ": not a command id");
        *slot = *id;
    }
    // Text that is empty or holds only comments is valid and yields the defaults.
    return d;
}

std::optional<DriverDescription> ReadDescription(const std::string& path, std::string& error) {
    // Read in binary so the parser sees the bytes unchanged; getline and Trim handle CR line ends.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseDescription(text.str(), path, error);
}

}  // namespace qzprint
