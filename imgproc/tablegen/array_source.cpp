/*
 * Builds one C++ array definition as text with perLine values to a line. Each line is indented by
 * four spaces, and every value, the last included, is followed by a comma.
 */
#include "array_source.h"

namespace tablegen {

std::string ArrayDefinition(std::string_view type, std::string_view size, std::string_view name,
                            std::span<const std::int32_t> values, std::size_t perLine) {
    std::string text = "const std::array<";
    text.append(type).append(", ").append(size).append("> ").append(name).append(" = {\n");
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool lineStart = i % perLine == 0;
        // For example, with perLine 3 and five values this gives "    1, 2, 3,\n    4, 5,\n".
        const bool lineEnd = i % perLine == perLine - 1 || i + 1 == values.size();
        if (lineStart) text += "    ";
        text += std::to_string(values[i]);
        text += ',';
        text += lineEnd ? '\n' : ' ';
    }
    text += "};\n";
    return text;
}

}  // namespace tablegen
