// The command-set walk over an IEEE 1284 device id. The text is in the
// system's ANSI code page, Windows-1252, which has no lead bytes: the ':' and
// ';' found byte by byte are the real separators.
#include "langmon/protocol.h"

namespace langmon {

CommandSet ClassifyDeviceId(std::string_view id) {
    if (std::size_t nul = id.find('\0'); nul != std::string_view::npos) id = id.substr(0, nul);
    bool found = false;
    std::string_view commandSet;
    while (!id.empty()) {
        std::size_t end = id.find(';');
        std::string_view field = id.substr(0, end);
        id = end == std::string_view::npos ? std::string_view{} : id.substr(end + 1);
        std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = field.substr(0, colon);
        if (key == "COMMAND SET" || key == "CMD") {
            found = true;
            commandSet = field.substr(colon + 1);
        }
    }
    if (!found) return CommandSet::kNone;
    return commandSet.find("HEP") != std::string_view::npos ? CommandSet::kHep
                                                            : CommandSet::kOther;
}

}  // namespace langmon
