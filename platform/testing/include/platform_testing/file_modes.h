// File modes in tests: a file's mode bits, and the umask set for a scope.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace qz::testing {

// The mode bits (07777) of `path` itself, a link not followed; 0 when it is
// not there.
unsigned ModeOf(const std::filesystem::path& path);

// Sets the process's umask until destroyed, then puts the earlier one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

}  // namespace qz::testing
