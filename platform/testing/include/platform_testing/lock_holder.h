// A process of the test's own that holds an exclusive flock on a file, as a
// stuck holder would, until the object is destroyed.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace qz::testing {

class LockHolder {
public:
    // Starts the child, which opens `file` (creating it, 0600) and locks it;
    // returns once the lock is held. held() is false when it could not be.
    explicit LockHolder(const std::filesystem::path& file);
    // Ends the child, which frees the lock.
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool held() const { return held_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;  // closing it lets the child end
    bool held_ = false;
};

}  // namespace qz::testing
