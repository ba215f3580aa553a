#include "platform_testing/temp_root.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace qz::testing {

TempRoot::TempRoot() {
    // mkdtemp makes a new directory with a unique name, so the root is never
    // one that existed before (the user's own, or $HOME).
    // QZ_TEST_ROOT names the directory instead, for runs whose output must
    // not carry a random name; it too must not exist yet.
    if (const char* fixed = std::getenv("QZ_TEST_ROOT"); fixed != nullptr && *fixed != '\0') {
        if (mkdir(fixed, 0700) != 0) throw std::system_error(errno, std::generic_category(), "mkdir " + std::string(fixed));
        path_ = std::filesystem::absolute(fixed);
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "qzroot-XXXXXX").native();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        path_ = pattern;
    }
    if (const char* previous = std::getenv("QZ_ROOT")) previous_ = previous;
    setenv("QZ_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
    if (previous_) {
        setenv("QZ_ROOT", previous_->c_str(), 1);
    } else {
        unsetenv("QZ_ROOT");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace qz::testing
