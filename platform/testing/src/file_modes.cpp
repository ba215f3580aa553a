/*
 * Gives a path's own permission bits (a link is not followed), or 0 when lstat fails.
 */
#include "platform_testing/file_modes.h"

namespace qz::testing {

unsigned ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    // The 07777 mask keeps the setuid, setgid and sticky bits with rwx and drops the file-type
    // bits.
    return st.st_mode & 07777;
}

}  // namespace qz::testing
