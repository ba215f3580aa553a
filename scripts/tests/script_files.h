// What the tests of the scripts share: a file's bytes, a word quoted for
// the shell.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qz::scripts_testing {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Single quotes around `s`, which holds none itself (test paths and
// addresses).
inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace qz::scripts_testing
