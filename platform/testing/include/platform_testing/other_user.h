// Another user of the machine, for tests of what one user's files and
// processes let another do: "nobody" (uid and gid 65534). Giving a file to
// that user and running code as that user take root's powers; a test skips
// where the process has none (CanActAsOtherUser).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace qz::testing {

inline constexpr uid_t kOtherUid = 65534;
inline constexpr gid_t kOtherGid = 65534;

// Whether this process may give files to the other user and run as it.
bool CanActAsOtherUser();
// The reason to put in GTEST_SKIP when it may not.
inline constexpr const char* kNoOtherUser = "acting as another user needs root (the test runs unprivileged)";

// Gives `path` (not following a link) to the other user; false when it
// cannot.
bool GiveToOtherUser(const std::string& path);

// Starts a child process that switches to the other user (groups, gid and
// uid alike) and runs `body`, exiting with 0 when it returns true and 1
// when false; 2 when it could not switch. The child's pid, -1 when none
// started.
pid_t StartAsOtherUser(const std::function<bool()>& body);

// StartAsOtherUser, waited for: true when `body` returned true.
bool RunAsOtherUser(const std::function<bool()>& body);

}  // namespace qz::testing
