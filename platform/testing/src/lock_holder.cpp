/*
 * Holds an exclusive flock on a file from a forked child, so the test process finds the lock held
 * by another process. The constructor waits for the child's one-byte report ('y' when locked) and
 * sets held_ from it. The destructor closes the release pipe, which ends the child's read, and
 * then reaps the child.
 */
#include "platform_testing/lock_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qz::testing {

LockHolder::LockHolder(const std::filesystem::path& file) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        char end;
        // Only a read error such as EINTR keeps waiting; end of file or a byte both let the child
        // exit.
        while (::read(release[0], &end, 1) < 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char held = 'n';
    // A failed fork (pid_ -1), or a child that died before writing, leaves held_ false.
    held_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
}

LockHolder::~LockHolder() {
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

}  // namespace qz::testing
