#include "diagnostics.h"

namespace qzrc {

void Diagnostics::error(const std::filesystem::path& file, std::size_t line, const std::string& message) {
    std::string text = file.string();
    if (line != 0) {
        text += ':' + std::to_string(line);
    }
    text += ": error: " + message;
    messages_.push_back(std::move(text));
}

}  // namespace qzrc
