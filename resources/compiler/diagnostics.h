// Errors found in resource sources, each naming its file and line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qzrc {

class Diagnostics {
public:
    // "file:line: error: message"; line 0 stands for the file as a whole
    // ("file: error: message").
    void error(const std::filesystem::path& file, std::size_t line, const std::string& message);

    bool hasErrors() const { return !messages_.empty(); }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
};

}  // namespace qzrc
