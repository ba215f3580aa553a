// A throw-away machine root for one test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qz::testing {

// Makes a fresh directory with mkdtemp under the system temporary folder and
// points QZ_ROOT at it for the object's lifetime. The destructor puts the
// previous QZ_ROOT back (or unsets it) and removes the directory with all it
// holds. It never touches the user's own root or $HOME. When QZ_TEST_ROOT is
// set, the root is that directory, which must not exist yet.
//
// QZ_ROOT is process-wide: one TempRoot at a time per process.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    // The root directory (absolute).
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

}  // namespace qz::testing
