/*
 * Acts as the other user through a forked child that drops all of its ids; the calling process
 * never changes its own.
 */
#include "platform_testing/other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace qz::testing {

// Only an effective uid of 0 counts; capabilities held without root are not checked.
bool CanActAsOtherUser() { return ::geteuid() == 0; }

bool GiveToOtherUser(const std::string& path) { return ::lchown(path.c_str(), kOtherUid, kOtherGid) == 0; }

pid_t StartAsOtherUser(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    // The parent returns here with the child's pid, or -1 when fork failed.
    if (pid != 0) return pid;
    // The groups first: once the uid is dropped they can no longer change.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGid, kOtherGid, kOtherGid) != 0 ||
        ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0) {
        ::_exit(2);
    }
    ::_exit(body() ? 0 : 1);
}

bool RunAsOtherUser(const std::function<bool()>& body) {
    const pid_t pid = StartAsOtherUser(body);
    if (pid < 0) return false;
    int status = 0;
    // Retries on EINTR; any other waitpid error gives false.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qz::testing
